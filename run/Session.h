#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/CalendarDate.h"
#include "xml/XmlDocument.h"

namespace qv {

// The mode value of a run started by the timetabling program itself (the embedded mode).
constexpr std::int32_t kModoIntegrado = 2;

// What the main window owns and keeps between runs: the work and program folders, the chosen
// document, its XML document, the chosen school day, the export-run lists, the result code and
// the mode. Runs take it by reference so they can be tested without a window.
struct Session {
    Session(std::filesystem::path workFolder, std::filesystem::path programFolder)
        : carpetaTrabajo(std::move(workFolder)), carpetaPrograma(std::move(programFolder)) {}

    std::filesystem::path carpetaTrabajo;
    std::filesystem::path carpetaPrograma;

    std::filesystem::path ArchivoXML;
    std::unique_ptr<XmlDocument> DocumentoXML;
    std::string JornadaPlantilla;  // ANSI

    // The export-run lists of the subjects step: sorted, exact, no duplicates. ANSI.
    std::set<std::string> CodigosAsignados;
    std::set<std::string> CodigosLargos;
    std::set<std::string> NombresMaterias;
    std::set<std::string> CodigosNombres;

    std::int32_t ResultadoTraspaso = 0;
    std::int32_t ModoIntegrado = 0;

    // The local date and time the run stamps on what it writes.
    LocalTimeSource reloj = localNow;
    DateSource hoy() const {
        return [this] { return dateOf(reloj()); };
    }
};

}  // namespace qv
