#include <QApplication>
#include <csignal>
#include <iostream>
#include <string>

#include "app/EntornoEspanol.h"
#include "app/ErrorHandler.h"
#include "app/MainForm.h"
#include "app/NativeHostDocking.h"
#include "help/AppHelp.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/StartPlaces.h"

int main(int argc, char** argv, char** envp) {
    // A write past the file-size limit then fails with EFBIG, which the run reports in its own
    // words, instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string argv0 = argc > 0 ? argv[0] : "";
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    // Qt's own texts in Spanish and fonts of the designed widths, error boxes included.
    const qv::EntornoEspanol espanol;
    qv::StartPlaces places;
    try {
        places = qv::startPlaces(argv0, qv::environmentOf(envp), qv::executablePath());
    } catch (const qv::Error& e) {
        // Without its folders the program would write Velkorin.ini or the tables elsewhere.
        std::cerr << e.what() << '\n';
        qv::showError(nullptr, e);
        return 1;
    }
    qv::help::install(places.programFolder.string());
    qv::Session session(places.workFolder, places.programFolder);
    // Our helper for Windows hosts under Wine lies beside the real executable.
    qv::NativeHostDocking docking(qv::executablePath().parent_path() / "quorvane-ventana.exe");
    qv::TMForm form(session, QCoreApplication::arguments().mid(1), docking);
    form.show();
    // An embedded run may have closed the window at its first showing, before the loop starts.
    return form.wasClosed() ? 0 : app.exec();
}
