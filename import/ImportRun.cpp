#include "import/ImportRun.h"

#include <optional>

#include "formats/ExchangeDocument.h"
#include "formats/WorkTables.h"
#include "import/ComprobacionImportacion.h"
#include "import/FechaCabecera.h"
#include "import/ProfesoresCompletos.h"
#include "import/SolucCompleta.h"
#include "import/TablasImportacion.h"
#include "import/TraspasarHorarios.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/StagedCommit.h"
#include "platform/WorkFolderLock.h"
#include "run/WaitCursor.h"
#include "xml/XmlPartWriter.h"

namespace qv {

namespace {

const char* const kNoExisteArchivo = "No existe archivo";
const char* const kPeriodosNoEncontrado =
    "ATENCIÓN - PERIODOS.DBF No encontrado - Importe de nuevo XML de ONDIVIA.";
// Line feed then carriage return between the lines, as the host's message boxes expect.
const char* const kProfesoresIncompletos =
    "¡Atención! Sigue habiendo algún Profesor sin todos los DATOS.\n\r"
    "Este proceso se dentendrá y deberá volver a ejecutar\n\r"
    "la Importación, para poder corregir la incidencia";
const char* const kProcesoFinalizado = "Proceso finalizado";

Periodo leerPeriodo(const std::filesystem::path& carpetaTrabajo) {
    Periodo periodo;
    const TableReader periodos(carpetaTrabajo, tablas::PERIODOS.fileName(), OpenMode::Shared);
    if (periodos.rowCount() > 0) {
        periodo.fecIni = periodos.asString(0, "FECINI");
        periodo.fecFin = periodos.asString(0, "FECFIN");
    }
    return periodo;
}

// The teacher check: the dialog at most once; false when teachers are still incomplete.
bool completarProfesores(Session& session, UserPort& port, WaitCursor& cursor) {
    bool dialogoMostrado = false;
    while (!ProfesoresCompletos(session.carpetaTrabajo)) {
        if (dialogoMostrado) {
            return false;
        }
        dialogoMostrado = true;
        port.completeTeacherData();
        cursor.show();
    }
    return true;
}

std::filesystem::path nombreDeSalida(const std::filesystem::path& archivoXml) {
    return archivoXml.parent_path() /
           (std::filesystem::path("ResultadoVelkor").native() + archivoXml.filename().native());
}

}  // namespace

void BImportarClick(Session& session, UserPort& port) {
    if (auto elegido = port.chooseExchangeDocument()) {
        session.ArchivoXML = *elegido;
    }
    if (!fileExists(session.ArchivoXML)) {
        port.showMessage(kNoExisteArchivo);
        if (session.ModoIntegrado == kModoIntegrado) {
            session.ResultadoTraspaso = -1;
            port.closeMainWindow();
        }
        return;
    }

    WaitCursor cursor(port);
    // Never while an export replaces the tables, and never from a set an interrupted export left
    // half replaced.
    std::optional<WorkFolderLock> unaSolaVez;
    if (std::filesystem::is_directory(session.carpetaTrabajo)) {
        unaSolaVez.emplace(session.carpetaTrabajo);
        staged::recoverInterrupted(session.carpetaTrabajo);
    }
    std::optional<TablasImportacion> tablas(std::in_place, session.carpetaTrabajo);
    comprobarSolucCompleta(tablas->soluc.path());

    session.DocumentoXML = std::make_unique<XmlDocument>();
    XmlDocument& doc = *session.DocumentoXML;
    // The run reads the academic year from the data block's first child and then replaces the
    // root: a file that lacks either is refused before anything is changed.
    cargarDocumentoDeIntercambio(doc, session.ArchivoXML);
    exigirDatos(doc, session.ArchivoXML);
    const std::string anno = annoAcademico(doc);

    if (!fileExists(findFile(session.carpetaTrabajo, tablas::PERIODOS.fileName()))) {
        tablas.reset();
        cursor.restore();
        port.showMessage(kPeriodosNoEncontrado);
        return;
    }
    const Periodo periodo = leerPeriodo(session.carpetaTrabajo);

    XmlNode bloque = escribirCabecera(doc, fechaCabecera(session.reloj()), anno);

    if (!completarProfesores(session, port, cursor)) {
        tablas.reset();
        cursor.restore();
        port.showMessage(kProfesoresIncompletos);
        port.closeMainWindow();
        return;
    }

    // Each teacher's record is saved, and freed, as soon as it is complete: a region's
    // timetables never have to be in memory all at once.
    std::optional<XmlPartWriter> salida;
    AvisosHorarios avisos;
    avisos.grupoCreado = [&](XmlNode horarios) {
        salida.emplace(doc, horarios, nombreDeSalida(session.ArchivoXML));
    };
    avisos.profesorCompleto = [&](XmlNode profesor) { salida->write(profesor); };
    // The teachers as the dialog left them.
    tablas->profesores.reread();
    ComprobacionImportacion comprobacion(*tablas);
    avisos.actividadIncompleta = [&](int fila, const ActividadIncompleta& falta) {
        comprobacion.anotar(fila, falta);
    };
    TraspasarHorarios(doc, bloque, *tablas, periodo, avisos);
    const Informe informe = comprobacion.informe();
    tablas.reset();
    salida->finish();

    cursor.restore();
    session.ResultadoTraspaso = 1;
    if (!informe.vacio()) {
        port.showReport(informe);
    }
    port.showMessage(kProcesoFinalizado);
    if (session.ModoIntegrado == kModoIntegrado) {
        port.closeMainWindow();
    }
}

}  // namespace qv
