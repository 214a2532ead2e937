/*
 * Checks PROFT for teachers lacking X_EMPLEADO or F_TOMAPOS, opening the table shared and anew on
 * each call. ProfesoresCompletos stops at the first incomplete row. profesoresIncompletos lists
 * the ABREV and NOMBRE of every incomplete row, in row order. A PROFT with no rows counts as
 * complete.
 */
#include "import/ProfesoresCompletos.h"

#include "dbase/TableReader.h"
#include "formats/WorkTables.h"
#include "platform/Text.h"

namespace qv {

namespace {

bool incompleto(const TableReader& proft, int fila) {
    // Either blank field makes the row incomplete; both must hold something.
    return isBlank(proft.asString(fila, "X_EMPLEADO")) ||
           isBlank(proft.asString(fila, "F_TOMAPOS"));
}

TableReader abrirProft(const std::filesystem::path& carpetaTrabajo) {
    return TableReader(carpetaTrabajo, tablas::PROFT.fileName(), OpenMode::Shared);
}

}  // namespace

bool ProfesoresCompletos(const std::filesystem::path& carpetaTrabajo) {
    const TableReader proft = abrirProft(carpetaTrabajo);
    for (int fila = 0; fila < proft.rowCount(); ++fila) {
        if (incompleto(proft, fila)) {
            return false;
        }
    }
    return true;
}

std::vector<ProfesorIncompleto> profesoresIncompletos(const std::filesystem::path& carpetaTrabajo) {
    std::vector<ProfesorIncompleto> lista;
    const TableReader proft = abrirProft(carpetaTrabajo);
    for (int fila = 0; fila < proft.rowCount(); ++fila) {
        if (incompleto(proft, fila)) {
            lista.push_back({proft.asString(fila, "ABREV"), proft.asString(fila, "NOMBRE")});
        }
    }
    return lista;
}

}  // namespace qv
