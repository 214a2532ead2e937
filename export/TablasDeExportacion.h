#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "dbase/TableWriter.h"
#include "platform/CalendarDate.h"

namespace qv {

// The tables an export builds, kept in memory until the run writes them, so that a step that
// needs what an earlier step made reads it from here, never back from a file. Each table is
// written once.
class TablasDeExportacion {
public:
    // The tables go to CARPETA, dated HOY.
    TablasDeExportacion(std::filesystem::path carpeta, CalendarDate hoy);

    // A new, empty table of that schema, in place of one an earlier call made.
    TableWriter& crear(const TableSchema& esquema);
    // The table an earlier step made; Error when none did.
    TableWriter& tabla(const TableSchema& esquema);
    const TableWriter& tabla(const TableSchema& esquema) const;

    // Writes every table as new files of the folder (the run's own staging folder) and lets
    // their rows go.
    void escribir();
    // Writes every table in place of the folder's tables of those names (tests, tools).
    void reemplazar() const;

private:
    std::filesystem::path m_carpeta;
    CalendarDate m_hoy;
    std::map<std::string, TableWriter> m_tablas;  // by table name
};

}  // namespace qv
