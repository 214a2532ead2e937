#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/TableWriter.h"
#include "formats/ExchangeDocument.h"
#include "platform/CalendarDate.h"

namespace qv {

// The tables an export builds, kept in memory until the run writes them, so that a step that
// needs what an earlier step made reads it from here, never back from a file. Each table is
// written once. The document's records the steps read are kept beside them, so that the run's
// report checks what the steps read without reading the document again.
class TablasDeExportacion {
public:
    // The tables go to CARPETA, dated HOY.
    TablasDeExportacion(std::filesystem::path carpeta, CalendarDate hoy);

    // A new, empty table of that schema, in place of one an earlier call made.
    TableWriter& crear(const TableSchema& esquema);
    // The table an earlier step made; Error when none did.
    TableWriter& tabla(const TableSchema& esquema);
    const TableWriter& tabla(const TableSchema& esquema) const;

    // Group SEQ of DOCUMENTO, read now and kept in place of an earlier reading of that group (a
    // step reads the document as it is when the step runs).
    const std::vector<Registro>& leerRegistros(const XmlDocument& documento, std::string_view seq);
    // What the last leerRegistros(SEQ) read; empty when no step read that group.
    const std::vector<Registro>& registrosLeidos(std::string_view seq) const;

    // Writes every table as new files of the folder (the run's own staging folder) and lets
    // their rows and the records read go.
    void escribir();
    // Writes every table in place of the folder's tables of those names (tests, tools).
    void reemplazar() const;

private:
    std::filesystem::path m_carpeta;
    CalendarDate m_hoy;
    std::map<std::string, TableWriter> m_tablas;                            // by table name
    std::map<std::string, std::vector<Registro>, std::less<>> m_registros;  // by group
};

}  // namespace qv
