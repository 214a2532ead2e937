#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "services/CalendarDate.h"
#include "services/Table.h"
#include "services/XmlDocument.h"

namespace qv {

// The mode value of a run started by the timetabling program itself (the embedded mode).
constexpr std::int32_t kModoIntegrado = 2;

// What the main window owns and keeps between runs: the chosen document, its XML document,
// the chosen school day, the export-run lists, the result code, the mode, and the table
// objects the export's steps use, bound to their files. Runs take it by reference so they can be
// tested without a window.
struct Session {
    // Binds the table objects to WORKFOLDER; the level table's folder is set by its step.
    explicit Session(std::filesystem::path workFolder, std::filesystem::path programFolder);

    // Makes FOLDER the work folder: carpetaTrabajo and the table objects bound to it (all of
    // them closed) follow.
    void enlazarCarpetaTrabajo(std::filesystem::path folder);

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

    Table wwTableNomAsg{"wwTableNomAsg"};    // ASIGNOMT, exclusive
    Table wwTableGrupos{"wwTableGrupos"};    // GRUPOST, exclusive
    Table wwTableNIVELEX{"wwTableNIVELEX"};  // NIVELCAN.dbf, shared
};

}  // namespace qv
