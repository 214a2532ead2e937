/*
 * Keeps the tables an export builds in a map by table name and the document groups the steps read
 * in a map by group, so that a later step or the run's report reuses them. crear replaces any
 * earlier table of that name, tabla finds one or throws Error, and leerRegistros replaces an
 * earlier reading of the group. escribir commits every table and then empties both maps, so a
 * tabla call after it throws; reemplazar leaves the maps as they are.
 */
#include "export/TablasDeExportacion.h"

#include <utility>

#include "platform/Error.h"

namespace qv {

TablasDeExportacion::TablasDeExportacion(std::filesystem::path carpeta, CalendarDate hoy)
    : m_carpeta(std::move(carpeta)), m_hoy(hoy) {}

TableWriter& TablasDeExportacion::crear(const TableSchema& esquema) {
    // emplace never overwrites an existing key, so without this erase a second crear would hand
    // back the earlier, filled table.
    m_tablas.erase(esquema.name);
    return m_tablas
        .emplace(esquema.name, TableWriter(m_carpeta / esquema.fileName(), esquema, m_hoy))
        .first->second;
}

const TableWriter& TablasDeExportacion::tabla(const TableSchema& esquema) const {
    const auto it = m_tablas.find(esquema.name);
    if (it == m_tablas.end()) {
        throw Error("No existe la tabla " + (m_carpeta / esquema.fileName()).string());
    }
    return it->second;
}

TableWriter& TablasDeExportacion::tabla(const TableSchema& esquema) {
    // The lookup and its Error are written once, in the const overload.
    return const_cast<TableWriter&>(std::as_const(*this).tabla(esquema));
}

const std::vector<Registro>& TablasDeExportacion::leerRegistros(const XmlDocument& documento,
                                                                std::string_view seq) {
    // operator[] creates the entry on first use; a std::map entry's reference stays valid while
    // other groups are added.
    std::vector<Registro>& registros = m_registros[std::string(seq)];
    registros = registrosDe(documento, seq);
    return registros;
}

const std::vector<Registro>& TablasDeExportacion::registrosLeidos(std::string_view seq) const {
    // A static empty vector, so the reference returned for an unread group outlives the call.
    static const std::vector<Registro> ninguno;
    const auto it = m_registros.find(seq);
    return it != m_registros.end() ? it->second : ninguno;
}

void TablasDeExportacion::escribir() {
    // The records are needed no more: their memory goes before the files are written.
    m_registros.clear();
    for (const auto& [nombre, tabla] : m_tablas) {
        tabla.commit();
    }
    // Emptied after committing, so a later tabla() throws instead of returning a written table.
    m_tablas.clear();
}

void TablasDeExportacion::reemplazar() const {
    for (const auto& [nombre, tabla] : m_tablas) {
        tabla.replace();
    }
}

}  // namespace qv
