// quorvane-bench: the export and the import on synthetic schools of three sizes, each beside the
// time libxml2 alone takes to parse the same document, and whether the runs stay within their
// targets. Every measured run happens in a process of its own.
#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/DocumentoSintetico.h"
#include "bench/Medicion.h"
#include "bench/SolucSintetica.h"
#include "export/ComprobacionExportacion.h"
#include "export/ExportRun.h"
#include "export/ExportSteps.h"
#include "formats/ExchangeDocument.h"
#include "import/ComprobacionImportacion.h"
#include "import/ImportRun.h"
#include "import/TablasImportacion.h"
#include "platform/CalendarDate.h"
#include "platform/Paths.h"
#include "run/Session.h"
#include "run/UserPort.h"

namespace fs = std::filesystem;
using namespace qv::bench;

namespace {

// Limits the report judges against: export time over the bare parse time, growth of import time
// per SOLUC row from the first size to the last, memory a run adds relative to its document's
// size, and report time as a fraction of its run.
constexpr double kExportFrenteAParseo = 4.0;
constexpr double kCrecimientoPorFila = 1.5;
constexpr double kMemoriaFrenteADocumento = 20.0;
constexpr double kInformeFrenteARun = 0.10;

// Answers a run the way a person would: the given document, school day 1, nothing else asked.
class PuertoDeMedida : public qv::UserPort {
public:
    // Holds the document path that chooseExchangeDocument hands to every run.
    explicit PuertoDeMedida(fs::path documento) : m_documento(std::move(documento)) {}
    std::optional<fs::path> chooseExchangeDocument() override { return m_documento; }
    // Keeps only the last message, which ejecutar compares with "Proceso finalizado" to decide
    // whether the run succeeded.
    void showMessage(const std::string& text) override { m_ultimo = text; }
    void setWaitCursor(bool) override {}
    // Always picks key "1" without reading the document.
    std::string chooseHourTemplate(const fs::path&) override { return "1"; }
    void completeTeacherData() override {}
    void closeMainWindow() override {}
    void showReport(const qv::Informe&) override {}
    const std::string& ultimoMensaje() const { return m_ultimo; }

private:
    fs::path m_documento;
    std::string m_ultimo;
};

std::string leer(const fs::path& archivo) {
    std::ifstream in(archivo, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each size's folder holds the generated document under this name and the work folder VTEMP beside
// it; the runs and the SOLUC generator find them only through these two helpers.
fs::path documentoEn(const fs::path& raiz) {
    return raiz / "sintetico.xml";
}
fs::path trabajoEn(const fs::path& raiz) {
    return raiz / "VTEMP";
}

// Looks a size up by nombre among the three sizes; an unknown name gives nothing, which main turns
// into the usage text and hijo into exit status 2.
std::optional<Tamano> tamanoLlamado(const std::string& nombre) {
    for (const Tamano& t : {tamanoEscuela(), tamanoDistrito(), tamanoRegion()}) {
        if (t.nombre == nombre) {
            return t;
        }
    }
    return std::nullopt;
}

// --- what the child processes do ---------------------------------------------------------

// The floor: the same bytes, the same options as the document service's load.
double parsear(const fs::path& documento) {
    // Reading the file stays outside the timed span, and so does freeing the tree, so only
    // xmlReadMemory's parse is measured.
    const std::string bytes = leer(documento);
    const double inicio = ahora();
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    const double fin = ahora();
    if (doc == nullptr) {
        throw std::runtime_error("libxml2 cannot parse " + documento.string());
    }
    xmlFreeDoc(doc);
    return fin - inicio;
}

// Runs RUN in a fresh session over the size's work folder with the measuring port and times only
// the call. It throws unless the last message is "Proceso finalizado", so a failed run never
// yields a time.
template <typename Run>
double ejecutar(const fs::path& raiz, Run run) {
    qv::Session session(trabajoEn(raiz), qv::programFolder());
    PuertoDeMedida port(documentoEn(raiz));
    const double inicio = ahora();
    run(session, port);
    const double fin = ahora();
    if (port.ultimoMensaje() != "Proceso finalizado") {
        throw std::runtime_error("the run ended with: " + port.ultimoMensaje());
    }
    return fin - inicio;
}

// The export's report alone: the seven steps into tables kept in memory, then the check timed.
double informeDeExportacion(const fs::path& raiz) {
    // Uses its own folder under the size's root so these tables do not overwrite VTEMP. The
    // document is loaded and the seven steps run before the timer starts, so only
    // comprobarExportacion is measured.
    qv::Session session(raiz / "informe", qv::programFolder());
    session.DocumentoXML = std::make_unique<qv::XmlDocument>();
    qv::cargarDocumentoDeIntercambio(*session.DocumentoXML, documentoEn(raiz));
    PuertoDeMedida port(documentoEn(raiz));
    qv::TablasDeExportacion nuevas(session.carpetaTrabajo, qv::localToday());
    qv::TraspasarLosSietePasos(session, nuevas, port);
    const double inicio = ahora();
    const qv::Informe informe = qv::comprobarExportacion(session, nuevas);
    return ahora() - inicio;
}

// The import's report alone over the work folder's tables: its pass over SOLUC and PROFT (what
// the run adds per incomplete activity is one call noting it).
double informeDeImportacion(const fs::path& raiz) {
    // The tables are opened before the timer, so only building the report is timed.
    const qv::TablasImportacion tablas(trabajoEn(raiz));
    const double inicio = ahora();
    const qv::Informe informe = qv::ComprobacionImportacion(tablas).informe();
    return ahora() - inicio;
}

// Entry point of a child process. A holds the action, the size name and the size's root folder;
// any other shape or action returns 2. On success it prints one line with the seconds measured (0
// for actions that time nothing) and the resident KiB read at start.
int hijo(const std::vector<std::string>& a) {
    if (a.size() != 3) {
        return 2;
    }
    const std::string& que = a[0];
    const fs::path raiz = a[2];
    // Before anything is read: what a process of this program holds to begin with.
    const long inicioKiB = residenteKiB();
    double segundos = 0;
    if (que == "generar") {
        const std::optional<Tamano> t = tamanoLlamado(a[1]);
        if (!t) {
            return 2;
        }
        // Creates VTEMP ahead of the export runs and writes the document that the later actions
        // read.
        fs::create_directories(trabajoEn(raiz));
        const std::string xml = documentoSintetico(*t);
        std::ofstream(documentoEn(raiz), std::ios::binary)
            .write(xml.data(), static_cast<std::streamsize>(xml.size()));
    } else if (que == "soluc") {
        // Needs the tables an export left in VTEMP, so it can only run after the exportar
        // children; the row count comes from the size.
        escribirSolucSintetica(trabajoEn(raiz), tamanoLlamado(a[1])->filasSoluc);
    } else if (que == "nada") {
        // The floor of the memory: a process of this program that does nothing.
    } else if (que == "parsear") {
        segundos = parsear(documentoEn(raiz));
    } else if (que == "exportar") {
        segundos =
            ejecutar(raiz, [](qv::Session& s, qv::UserPort& p) { qv::BExportarClick(s, p); });
    } else if (que == "importar") {
        segundos =
            ejecutar(raiz, [](qv::Session& s, qv::UserPort& p) { qv::BImportarClick(s, p); });
    } else if (que == "informe-exportar") {
        segundos = informeDeExportacion(raiz);
    } else if (que == "informe-importar") {
        segundos = informeDeImportacion(raiz);
    } else {
        return 2;
    }
    std::printf("%.6f %ld\n", segundos, inicioKiB);
    return 0;
}

// --- the parent ------------------------------------------------------------------------------

struct Resultado {
    Tamano tamano;
    // The file sizes the memory ratios divide by: the generated document for the export, and the
    // import's output for the import.
    std::uintmax_t bytesDocumento = 0;
    std::uintmax_t bytesResultado = 0;
    Medida parseo;
    Medida exportacion;
    Medida importacion;
    Medida informeExportacion;
    Medida informeImportacion;
};

// The fastest of VECES runs and the highest peak among them: the machine may be busy with
// something else, but it never makes a run faster or smaller.
Medida mejorDe(int veces, const std::vector<std::string>& argumentos) {
    // VECES is at least 1, so the first run always supplies the starting values.
    Medida mejor = medirEnHijo(argumentos);
    for (int i = 1; i < veces; ++i) {
        const Medida otra = medirEnHijo(argumentos);
        mejor.segundos = std::min(mejor.segundos, otra.segundos);
        mejor.picoKiB = std::max(mejor.picoKiB, otra.picoKiB);
        mejor.propioKiB = std::max(mejor.propioKiB, otra.propioKiB);
    }
    return mejor;
}

// The order matters. The document must exist before the parse and the export, and the export must
// have filled VTEMP before the soluc child writes from its tables. The import needs that SOLUC,
// and its output lands beside the document as ResultadoVelkorsintetico.xml, whose size is read
// last.
Resultado medir(const Tamano& t, const fs::path& carpeta, int veces) {
    const fs::path raiz = carpeta / t.nombre;
    Resultado r;
    r.tamano = t;
    // Generation runs in a child like the others, but its figures are discarded.
    medirEnHijo({"--hijo", "generar", t.nombre, raiz.string()});
    r.bytesDocumento = fs::file_size(documentoEn(raiz));
    r.parseo = mejorDe(veces, {"--hijo", "parsear", t.nombre, raiz.string()});
    r.exportacion = mejorDe(veces, {"--hijo", "exportar", t.nombre, raiz.string()});
    r.informeExportacion = mejorDe(veces, {"--hijo", "informe-exportar", t.nombre, raiz.string()});
    medirEnHijo({"--hijo", "soluc", t.nombre, raiz.string()});
    r.importacion = mejorDe(veces, {"--hijo", "importar", t.nombre, raiz.string()});
    r.informeImportacion = mejorDe(veces, {"--hijo", "informe-importar", t.nombre, raiz.string()});
    r.bytesResultado = fs::file_size(raiz / "ResultadoVelkorsintetico.xml");
    return r;
}

double mib(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

const char* cumple(bool si) {
    return si ? "met" : "NOT MET";
}

// The times, then the memory: each run's peak, and the part of it the run itself added to
// what the process held when it began (the figure the memory target is judged on).
void imprimirTablas(const std::vector<Resultado>& resultados) {
    // us/row divides the import seconds by the size's SOLUC rows and scales to microseconds: 2 s
    // over 100000 rows prints 20.00.
    std::printf("\n%-9s %8s %9s %9s %9s %9s %8s %9s\n", "size", "doc MiB", "parse s", "export s",
                "exp/parse", "import s", "out MiB", "us/row");
    for (const Resultado& r : resultados) {
        std::printf("%-9s %8.1f %9.3f %9.3f %9.2f %9.3f %8.1f %9.2f\n", r.tamano.nombre.c_str(),
                    mib(r.bytesDocumento), r.parseo.segundos, r.exportacion.segundos,
                    r.exportacion.segundos / r.parseo.segundos, r.importacion.segundos,
                    mib(r.bytesResultado), r.importacion.segundos / r.tamano.filasSoluc * 1e6);
    }
    std::printf("\n%-9s %11s %12s %12s %8s %12s %12s %8s\n", "size", "parse peak", "export peak",
                "export own", "own/doc", "import peak", "import own", "own/out");
    for (const Resultado& r : resultados) {
        // Own memory in bytes. own/doc divides it by the document's size and own/out by the import
        // output's, so 30 MiB over a 3 MiB document prints 10.0x.
        const double expPropio = r.exportacion.propioKiB * 1024.0;
        const double impPropio = r.importacion.propioKiB * 1024.0;
        std::printf("%-9s %7.1f MiB %8.1f MiB %8.1f MiB %7.1fx %8.1f MiB %8.1f MiB %7.1fx\n",
                    r.tamano.nombre.c_str(), r.parseo.picoKiB / 1024.0,
                    r.exportacion.picoKiB / 1024.0, mib(expPropio), expPropio / r.bytesDocumento,
                    r.importacion.picoKiB / 1024.0, mib(impPropio), impPropio / r.bytesResultado);
    }
    std::printf("\n%-9s %9s %9s %9s %9s %9s %9s\n", "size", "export s", "report s", "report %",
                "import s", "report s", "report %");
    for (const Resultado& r : resultados) {
        std::printf("%-9s %9.3f %9.4f %8.1f%% %9.3f %9.4f %8.1f%%\n", r.tamano.nombre.c_str(),
                    r.exportacion.segundos, r.informeExportacion.segundos,
                    100 * r.informeExportacion.segundos / r.exportacion.segundos,
                    r.importacion.segundos, r.informeImportacion.segundos,
                    100 * r.informeImportacion.segundos / r.importacion.segundos);
    }
}

// Prints the tables, then one line per target marked met or NOT MET; returns 0 only if every
// target was met and 1 otherwise, which becomes the exit status.
int informar(const std::vector<Resultado>& resultados, const Medida& base) {
    imprimirTablas(resultados);
    bool todos = true;
    std::printf("\nA process of this program that does nothing peaks at %.1f MiB.\n",
                base.picoKiB / 1024.0);
    std::printf("\nTargets:\n");
    for (const Resultado& r : resultados) {
        const double proporcion = r.exportacion.segundos / r.parseo.segundos;
        const bool bien = proporcion <= kExportFrenteAParseo;
        todos = todos && bien;
        std::printf("  export within %.0fx of the parse floor, %-8s: %5.2fx  %s\n",
                    kExportFrenteAParseo, r.tamano.nombre.c_str(), proporcion, cumple(bien));
    }
    const Resultado* primero = &resultados.front();
    const Resultado* ultimo = &resultados.back();
    if (resultados.size() > 1) {
        // Compares the import cost per row of the first and last sizes, in the order --sizes gave.
        // With a = 10 µs and b = 14 µs the ratio 1.4 meets the 1.5 limit. With a single size this
        // target is not checked.
        const double a = primero->importacion.segundos / primero->tamano.filasSoluc;
        const double b = ultimo->importacion.segundos / ultimo->tamano.filasSoluc;
        const bool bien = b / a <= kCrecimientoPorFila;
        todos = todos && bien;
        std::printf("  import cost per SOLUC row, %s against %s, within %.1fx: %5.2fx  %s\n",
                    ultimo->tamano.nombre.c_str(), primero->tamano.nombre.c_str(),
                    kCrecimientoPorFila, b / a, cumple(bien));
    }
    for (const Resultado& r : resultados) {
        const double exp = r.exportacion.propioKiB * 1024.0 / r.bytesDocumento;
        const double imp = r.importacion.propioKiB * 1024.0 / r.bytesResultado;
        // Both runs must stay strictly under the limit.
        const bool bien = exp < kMemoriaFrenteADocumento && imp < kMemoriaFrenteADocumento;
        todos = todos && bien;
        std::printf(
            "  memory a run adds under %.0fx its document, %-8s: export %5.1fx, import %5.1fx  "
            "%s\n",
            kMemoriaFrenteADocumento, r.tamano.nombre.c_str(), exp, imp, cumple(bien));
    }
    for (const Resultado& r : resultados) {
        const double exp = r.informeExportacion.segundos / r.exportacion.segundos;
        const double imp = r.informeImportacion.segundos / r.importacion.segundos;
        const bool bien = exp < kInformeFrenteARun && imp < kInformeFrenteARun;
        todos = todos && bien;
        std::printf(
            "  integrity report under %.0f%% of its run, %-8s: export %4.1f%%, import "
            "%4.1f%%  %s\n",
            100 * kInformeFrenteARun, r.tamano.nombre.c_str(), 100 * exp, 100 * imp, cumple(bien));
    }
    return todos ? 0 : 1;
}

int uso() {
    std::cerr << "usage: quorvane-bench [--sizes school,district,region] [--repeat N] [--keep]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A first argument of --hijo means this process was started as a measured child; the arguments
    // after it are the child's action, size and folder.
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (!args.empty() && args.front() == "--hijo") {
            return hijo(std::vector<std::string>(args.begin() + 1, args.end()));
        }
        std::vector<Tamano> tamanos{tamanoEscuela(), tamanoDistrito(), tamanoRegion()};
        bool conservar = false;
        // Each measured action runs five times unless --repeat says otherwise.
        int veces = 5;
        for (std::size_t i = 0; i < args.size(); ++i) {
            // --sizes replaces the default list, and any name tamanoLlamado does not know ends
            // with the usage text.
            if (args[i] == "--sizes" && i + 1 < args.size()) {
                tamanos.clear();
                std::stringstream lista(args[++i]);
                for (std::string nombre; std::getline(lista, nombre, ',');) {
                    const std::optional<Tamano> t = tamanoLlamado(nombre);
                    if (!t) {
                        return uso();
                    }
                    tamanos.push_back(*t);
                }
            } else if (args[i] == "--repeat" && i + 1 < args.size()) {
                // atoi gives 0 for non-numeric text, which the check below rejects.
                veces = std::atoi(args[++i].c_str());
                if (veces < 1) {
                    return uso();
                }
            } else if (args[i] == "--keep") {
                conservar = true;
            } else {
                return uso();
            }
        }
        // A --sizes value with no names leaves nothing to measure.
        if (tamanos.empty()) {
            return uso();
        }
        // The region size needs some 400 MiB of files there; TMPDIR chooses the place.
        std::string plantilla = (fs::temp_directory_path() / "quorvane-bench-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so plantilla holds the created folder's
        // path afterwards.
        if (::mkdtemp(plantilla.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder in " +
                                     fs::temp_directory_path().string());
        }
        const fs::path carpeta = plantilla;
        std::vector<Resultado> resultados;
        for (const Tamano& t : tamanos) {
            std::printf(
                "%s: %d teachers, %d subject records, %d units, %d time slots, %d SOLUC rows\n",
                t.nombre.c_str(), t.profesores, t.materias, t.unidades, t.tramos, t.filasSoluc);
            std::fflush(stdout);
            resultados.push_back(medir(t, carpeta, veces));
            // Each size's files are removed once it is measured, so only one size's files exist at
            // a time.
            if (!conservar) {
                fs::remove_all(carpeta / t.nombre);
            }
        }
        if (conservar) {
            std::printf("files kept in %s\n", carpeta.c_str());
        } else {
            fs::remove_all(carpeta);
        }
        // The memory baseline is taken after all sizes, from a child that does nothing.
        const Medida base = medirEnHijo({"--hijo", "nada", "-", carpeta.string()});
        return informar(resultados, base);
    } catch (const std::exception& e) {
        std::cerr << "quorvane-bench: " << e.what() << '\n';
        return 1;
    }
}
