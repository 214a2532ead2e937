#include "export/ExportRun.h"

#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "export/CarpetaProvisional.h"
#include "export/ComprobacionExportacion.h"
#include "export/ExportSteps.h"
#include "export/TablasDeExportacion.h"
#include "formats/ExchangeDocument.h"
#include "formats/WorkTables.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/StagedCommit.h"
#include "platform/WorkFolderLock.h"
#include "run/WaitCursor.h"

namespace qv {

namespace {

// The document at PATH, parsed and holding a data block; anything else is reported as an error
// before a single table is touched.
std::unique_ptr<XmlDocument> loadExchangeDocument(const std::filesystem::path& path) {
    auto document = std::make_unique<XmlDocument>();
    cargarDocumentoDeIntercambio(*document, path);
    return document;
}

void ensureWorkFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) {
        return;
    }
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        throw Error("No se puede crear la carpeta de trabajo '" + folder.string() + "'");
    }
}

// Besides the tables it writes, a completed run takes away what the steps delete first: both
// files of each of its ten tables, and the JORNADAS.DBF of the timetabling program.
std::vector<std::string> archivosRetirados() {
    std::vector<std::string> nombres{tablas::kJornadasDelPrograma};
    for (const TableSchema* tabla : tablas::carpetaDeTrabajo()) {
        nombres.push_back(tabla->name + ".DBF");
        nombres.push_back(tabla->name + ".MDX");
    }
    return nombres;
}

}  // namespace

void TraspasarLosSietePasos(Session& session, TablasDeExportacion& nuevas, UserPort& port) {
    TraspasarMaterias(session, nuevas);
    TraspasarActividades(session, nuevas);
    TraspasarProfesores(session, nuevas);
    TraspasarAulas(session, nuevas);
    TraspasarCursosYGrupos(session, nuevas);
    TraspasarAsignaciones(session, nuevas);
    TraspasarJornadasYTramos(session, nuevas, port);
}

void BExportarClick(Session& session, UserPort& port) {
    if (const auto chosen = port.chooseExchangeDocument()) {
        session.ArchivoXML = *chosen;
    }

    if (!fileExists(session.ArchivoXML)) {
        port.showMessage("No existe archivo");
        if (session.ModoIntegrado == kModoIntegrado) {
            session.ResultadoTraspaso = -1;
            port.closeMainWindow();
        }
        return;
    }

    if (!fileExists(findFile(session.carpetaPrograma, tablas::NIVELCAN.fileName()))) {
        port.showMessage("ATENCIÓN - NIVELCAN.DBF No encontrado - Reinstale QUORVANE");
        return;
    }

    session.DocumentoXML = loadExchangeDocument(session.ArchivoXML);

    Informe informe;
    {
        WaitCursor waitCursor(port);
        ensureWorkFolder(session.carpetaTrabajo);
        // One run at a time: another export or import must neither mix its tables with ours
        // nor read a set half replaced.
        WorkFolderLock unaSolaVez(session.carpetaTrabajo);
        staged::recoverInterrupted(session.carpetaTrabajo);
        // The tables are written into a folder of their own once all seven steps are done and
        // the report has read them; the work folder changes only then, so a run that fails
        // leaves it as it was.
        CarpetaProvisional provisional(session.carpetaTrabajo);
        TablasDeExportacion nuevas(provisional.ruta(), dateOf(session.reloj()));
        TraspasarLosSietePasos(session, nuevas, port);
        informe = comprobarExportacion(session, nuevas);
        nuevas.escribir();
        provisional.confirmar(archivosRetirados());
    }

    session.ResultadoTraspaso = 1;
    if (!informe.vacio()) {
        port.showReport(informe);
    }
    port.showMessage("Proceso finalizado");
    if (session.ModoIntegrado == kModoIntegrado) {
        port.closeMainWindow();
    }
}

}  // namespace qv
