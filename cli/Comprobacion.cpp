/*
 * Finds what an export and an import of a document would report without changing the user's files.
 * comprobar first runs the export in a fresh temporary work folder. If the real work folder holds
 * SOLUC and all nine tables, it copies them with their indexes under the work folder lock, plus
 * the document, into another temporary folder and runs the import there. Each run goes through
 * PuertoDeComprobacion, which swallows messages and keeps the report the run would show. Both
 * reports are printed and decide the result.
 */
#include "cli/Comprobacion.h"

#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "cli/CliPort.h"
#include "export/ExportRun.h"
#include "formats/WorkTables.h"
#include "import/ImportRun.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/TemporaryFolder.h"
#include "platform/WorkFolderLock.h"
#include "run/Session.h"

namespace qv::cli {

namespace {

namespace fs = std::filesystem;

// The command-line port, its messages kept aside, the report a run shows kept for the caller.
class PuertoDeComprobacion final : public CliPort {
public:
    using CliPort::CliPort;
    // Keeps the report instead of printing it; if the run shows none, m_informe keeps its default
    // value.
    void showReport(const Informe& informe) override { m_informe = informe; }
    const Informe& informe() const { return m_informe; }

private:
    Informe m_informe;
};

// Every file the import opens (SOLUC and nine tables) with its index, as found in CARPETA; the
// tables' own names when one is missing, so the caller can say which.
struct Horario {
    std::vector<fs::path> archivos;
    std::vector<std::string> faltan;
};

// Looks each name up with findFile in CARPETA. A missing table goes into faltan while the rest are
// still gathered, so the caller can name the first one missing. Index files are added only when
// they exist.
Horario horarioEn(const fs::path& carpeta) {
    std::vector<std::string> nombres{"SOLUC.DBF"};
    for (const TableSchema* t :
         {&tablas::GRUPOST, &tablas::CURSOST, &tablas::PROFT, &tablas::AULAT, &tablas::ASIGNOMT,
          &tablas::ASIGNOMT2, &tablas::DIASHORAST, &tablas::ASIGT, &tablas::PERIODOS}) {
        nombres.push_back(t->fileName());
    }
    Horario horario;
    for (const std::string& nombre : nombres) {
        const fs::path tabla = findFile(carpeta, nombre);
        if (!fileExists(tabla)) {
            horario.faltan.push_back(nombre);
            continue;
        }
        horario.archivos.push_back(tabla);
        if (const fs::path indice = indexPathFor(tabla); fileExists(indice)) {
            horario.archivos.push_back(indice);
        }
    }
    return horario;
}

// ResultadoTraspaso must be 1 after the run. Otherwise the last message shown, or a generic one
// when there was none, becomes an Error, so a failed run yields no report.
template <typename Run>
Informe ejecutar(Session& session, PuertoDeComprobacion& port, Run run) {
    run(session, port);
    if (session.ResultadoTraspaso != 1) {
        throw Error(port.lastMessage().empty() ? std::string("El proceso no ha terminado")
                                               : port.lastMessage());
    }
    return port.informe();
}

Informe exportar(const fs::path& documento, const std::optional<std::string>& plantilla,
                 const fs::path& carpetaPrograma) {
    // The temporary folder is this export's whole work folder, so the real one is never written;
    // the messages go to a stream nobody reads.
    TemporaryFolder trabajo("quorvane-comprobar-");
    Session session(trabajo.path(), carpetaPrograma);
    std::ostringstream mensajes;
    // Pointing the port at the session's document lets the default hour template come from the
    // document the export already loaded, without parsing it again.
    PuertoDeComprobacion port(documento, plantilla, session.carpetaTrabajo, mensajes,
                              &session.DocumentoXML);
    return ejecutar(session, port, BExportarClick);
}

Informe importar(const fs::path& documento, const Horario& horario, const fs::path& carpetaTrabajo,
                 const fs::path& carpetaPrograma) {
    TemporaryFolder trabajo("quorvane-comprobar-");
    {
        // Copied while no other run replaces them: never half of one set and half of another.
        WorkFolderLock unaSolaVez(carpetaTrabajo);
        for (const fs::path& archivo : horario.archivos) {
            fs::copy_file(archivo, trabajo.path() / archivo.filename());
        }
    }
    // The import writes its result beside the document, so it runs on a copy in the temporary
    // folder and the user's folder gains no file.
    const fs::path copia = trabajo.path() / documento.filename();
    fs::copy_file(documento, copia);
    Session session(trabajo.path(), carpetaPrograma);
    std::ostringstream mensajes;
    PuertoDeComprobacion port(copia, std::nullopt, session.carpetaTrabajo, mensajes);
    return ejecutar(session, port, BImportarClick);
}

void imprimir(std::ostream& out, const char* titulo, const Informe& informe) {
    if (informe.vacio()) {
        out << titulo << ": no se ha encontrado nada que señalar.\n";
    } else {
        out << titulo << ":\n" << informe.detalle();
    }
}

}  // namespace

ResultadoComprobacion comprobar(const fs::path& documento,
                                const std::optional<std::string>& plantilla,
                                const fs::path& carpetaTrabajo, const fs::path& carpetaPrograma,
                                std::ostream& out) {
    // A missing document raises an Error before any temporary folder is made.
    if (!fileExists(documento)) {
        throw Error("No existe archivo");
    }
    const fs::path absoluto = fs::absolute(documento).lexically_normal();
    const Informe deExportacion = exportar(absoluto, plantilla, carpetaPrograma);
    const Horario horario = horarioEn(carpetaTrabajo);
    std::optional<Informe> deImportacion;
    // Without a complete schedule only the export is checked, and the output names the first
    // missing file.
    if (horario.faltan.empty()) {
        deImportacion = importar(absoluto, horario, carpetaTrabajo, carpetaPrograma);
    }

    imprimir(out, "Exportación", deExportacion);
    if (deImportacion) {
        imprimir(out, "Importación", *deImportacion);
    } else {
        out << "Importación: no hay horario que comprobar en la carpeta de trabajo (falta "
            << horario.faltan.front() << ").\n";
    }
    out << std::flush;
    // Findings in either report make the result hayHallazgos.
    const bool hay = !deExportacion.vacio() || (deImportacion && !deImportacion->vacio());
    return hay ? ResultadoComprobacion::hayHallazgos : ResultadoComprobacion::nadaQueSenalar;
}

}  // namespace qv::cli
