/*
 * Parses the command line and runs one action: usage text with exit 2 when the options don't
 * parse, usage on standard output with exit 0 for help, the comprobar check, or an export or
 * import run on a Session. The Session is built from the start places, and a CliPort is bound to
 * the session's work folder and its DocumentoXML. Export and import end with 0 only when
 * ResultadoTraspaso is 1, otherwise with 1. In every action an exception is written to standard
 * error after standard output is flushed.
 */
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/CliPort.h"
#include "cli/Comprobacion.h"
#include "export/ExportRun.h"
#include "import/ImportRun.h"
#include "platform/Paths.h"
#include "platform/StartPlaces.h"
#include "run/Session.h"

// quorvane-cli: the export and import runs without a window.
namespace {

// 0 nothing found, 1 something found, 2 the check could not be made.
int comprobar(const qv::cli::CliOptions& options, const char* argv0, char** envp) {
    try {
        const qv::StartPlaces places =
            qv::startPlaces(argv0, qv::environmentOf(envp), qv::executablePath());
        // The cast works because ResultadoComprobacion's values 0 and 1 are the exit codes
        // documented above.
        return static_cast<int>(qv::cli::comprobar(
            options.file, options.plantilla, places.workFolder, places.programFolder, std::cout));
    } catch (const std::exception& e) {
        // Flushing first puts any report already printed ahead of the error message.
        std::cout << std::flush;
        std::cerr << e.what() << '\n';
        return 2;
    }
}

}  // namespace

int main(int argc, char** argv, char** envp) {
    // A write past the file-size limit then fails with EFBIG, which the run reports in its own
    // words, instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    using qv::cli::CliOptions;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::optional<CliOptions> options = qv::cli::parseCliOptions(arguments);
    if (!options) {
        std::cerr << qv::cli::usageText();
        return 2;
    }
    if (options->action == CliOptions::Action::help) {
        std::cout << qv::cli::usageText();
        return 0;
    }
    if (options->action == CliOptions::Action::comprobar) {
        // With argc 0 there is no argv[0], so an empty program name is passed.
        return comprobar(*options, argc > 0 ? argv[0] : "", envp);
    }
    try {
        const qv::StartPlaces places =
            qv::startPlaces(argc > 0 ? argv[0] : "", qv::environmentOf(envp), qv::executablePath());
        qv::Session session(places.workFolder, places.programFolder);
        qv::cli::CliPort port(options->file, options->plantilla, session.carpetaTrabajo, std::cout,
                              &session.DocumentoXML);
        if (options->action == CliOptions::Action::exportar) {
            qv::BExportarClick(session, port);
        } else {
            qv::BImportarClick(session, port);
        }
        // A run that returns without throwing but with any ResultadoTraspaso other than 1 exits
        // with 1.
        return session.ResultadoTraspaso == 1 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cout << std::flush;
        std::cerr << e.what() << '\n';
        // Here a thrown error exits with 1, the same code as an unsuccessful run.
        return 1;
    }
}
