/*
 * Runs the export and the import with the same Session and PuertoGrabador setup, the session's
 * clock fixed to momentoFijo, and returns the messages the port recorded. conRelojFijo holds that
 * shared setup and takes the run itself as a callable, so both entry points differ only in the
 * click handler passed.
 */
#include "golden/TraspasoFijo.h"

#include "export/ExportRun.h"
#include "import/ImportRun.h"
#include "run/Session.h"
#include "support/PuertoGrabador.h"

namespace qv::prueba {

namespace fs = std::filesystem;

namespace {

template <typename Run>
std::vector<std::string> conRelojFijo(const fs::path& documento, const fs::path& trabajo,
                                      const fs::path& programa, Run run) {
    Session session(trabajo, programa);
    // With the clock replaced, any date the run writes is the same whenever the test runs.
    session.reloj = momentoFijo;
    PuertoGrabador port;
    port.archivo = documento;
    // A temporary: g++ 12 warns falsely (-Wrestrict) when the literal is assigned.
    port.plantilla = std::string("1");
    run(session, port);
    return port.mensajes;
}

}  // namespace

std::tm momentoFijo() {
    std::tm momento{};
    momento.tm_year = 2027 - 1900;
    momento.tm_mon = 2;
    momento.tm_mday = 5;
    momento.tm_hour = 9;
    momento.tm_min = 7;
    momento.tm_sec = 2;
    // tm_wday and tm_yday are set by hand because nothing here normalises the struct; both count
    // from zero, as tm_mon does.
    momento.tm_wday = 5;  // a Friday
    momento.tm_yday = 63;
    return momento;
}

std::vector<std::string> exportarConRelojFijo(const fs::path& documento, const fs::path& trabajo,
                                              const fs::path& programa) {
    return conRelojFijo(documento, trabajo, programa, BExportarClick);
}

std::vector<std::string> importarConRelojFijo(const fs::path& documento, const fs::path& trabajo,
                                              const fs::path& programa) {
    return conRelojFijo(documento, trabajo, programa, BImportarClick);
}

}  // namespace qv::prueba
