#include "import/TablasImportacion.h"

#include <vector>

#include "formats/WorkTables.h"
#include "import/TablasEnUso.h"
#include "platform/Paths.h"

namespace qv {

// SOLUC is the timetabling program's own table, not one of the catalogue's.
TablasImportacion::TablasImportacion(const std::filesystem::path& carpeta)
    : soluc(carpeta, "SOLUC.DBF", OpenMode::Exclusive, "wwTableSoluc"),
      grupos(carpeta, tablas::GRUPOST.fileName(), OpenMode::Exclusive, "wwTableGrupos"),
      cursos(carpeta, tablas::CURSOST.fileName(), OpenMode::Exclusive, "wwTableCursos"),
      profesores(carpeta, tablas::PROFT.fileName(), OpenMode::Shared, "wwTableProfesor"),
      aulas(carpeta, tablas::AULAT.fileName(), OpenMode::Exclusive, "wwTableAulas"),
      nombres(carpeta, tablas::ASIGNOMT.fileName(), OpenMode::Exclusive, "wwTableNomAsg"),
      nombres2(carpeta, tablas::ASIGNOMT2.fileName(), OpenMode::Exclusive, "wwTableNomAsg_2"),
      tramos(carpeta, tablas::DIASHORAST.fileName(), OpenMode::Exclusive, "wwTableTramos"),
      asignaciones(carpeta, tablas::ASIGT.fileName(), OpenMode::Exclusive, "wwTableAsig") {
    // The nine as opened and PERIODOS.DBF, which the run reads next.
    rechazarTablasEnUso({soluc.path(), grupos.path(), cursos.path(), profesores.path(),
                         aulas.path(), nombres.path(), nombres2.path(), tramos.path(),
                         asignaciones.path(), findFile(carpeta, tablas::PERIODOS.fileName())});
}

}  // namespace qv
