#pragma once

#include <filesystem>

#include "dbase/TableReader.h"

namespace qv {

// The nine tables an import holds while it runs, opened in the run's order (SOLUC, GRUPOST,
// CURSOST, PROFT shared, AULAT, ASIGNOMT, ASIGNOMT2, DIASHORAST, ASIGT, the rest exclusive) and
// released together when the object goes. Each reader carries the name of the main window's
// component it stands for, which messages about its fields show.
struct TablasImportacion {
    // Opens the tables in the work folder, then refuses them, and PERIODOS.DBF, when another
    // program holds any (import/TablasEnUso.h); a failure releases the ones opened so far.
    explicit TablasImportacion(const std::filesystem::path& carpetaTrabajo);

    TableReader soluc;
    TableReader grupos;
    TableReader cursos;
    // Read again once the teacher data dialog has had its say (TableReader::reread).
    TableReader profesores;
    TableReader aulas;
    TableReader nombres;
    TableReader nombres2;
    TableReader tramos;
    TableReader asignaciones;
};

}  // namespace qv
