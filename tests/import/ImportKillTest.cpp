// quorvane-cli importar killed at each call that changes files (strace injects the signal): an
// earlier result stays as it was or is replaced by a whole one, and the next run leaves nothing
// beside the document. Also the order in which the result reaches the disk, and what a failing
// flush to the disk does to the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "dbase/Table.h"
#include "support/ContenidoDeArchivo.h"
#include "support/Instantanea.h"
#include "support/Proceso.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using prueba::Leccion;
using prueba::Salida;

const char* const kStrace = "/usr/bin/strace";
const char* const kAnterior = "<anterior/>\n";
const char* const kResultado = "ResultadoVelkorejemplo.xml";
// What a run of an earlier version killed before its rename left: the next run removes it.
const char* const kPerdido = ".ResultadoVelkorejemplo.xml.1234567890.tmp";

// The result's date and time change from run to run.
std::string sinFecha(std::string xml) {
    const std::string atributo = " fecha=\"";
    const std::size_t desde = xml.find(atributo);
    if (desde != std::string::npos) {
        const std::size_t valor = desde + atributo.size();
        xml.erase(valor, xml.find('"', valor) - valor);
    }
    return xml;
}

class ImportacionInterrumpida : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::access(kStrace, X_OK), 0) << "strace is needed (scripts/setup.sh)";
        fs::create_directories(m_documentos);
        fs::copy_file(fs::path(TM_SOURCE_DIR) / "data" / "ejemplo.xml", m_elegido);
        const Salida exportada =
            ejecutar({m_cli, "exportar", m_elegido.string(), "--plantilla", "1"});
        ASSERT_EQ(exportada.estado, 0) << exportada.salida;
        ASSERT_NO_FATAL_FAILURE(escribirSoluc());

        const Salida limpia = importar();
        ASSERT_EQ(limpia.estado, 0) << limpia.salida;
        m_limpio = sinFecha(prueba::leerArchivo(m_resultado));
        ASSERT_NE(m_limpio.find("HORARIOS_REGULARES"), std::string::npos);
        ASSERT_GT(m_limpio.size(), 256u * 1024) << "large enough to be written in pieces";
        fs::remove(m_resultado);
    }

    // Runs ARGS with WINEPREFIX in the test's folder, standard output and error together.
    Salida ejecutar(const std::vector<std::string>& args) {
        std::vector<std::string> variables = {"WINEPREFIX=" + (m_carpeta.path() / "wine").string()};
        // The leak checker of the sanitizer build cannot work in a process strace traces.
        if (args.front() == kStrace) {
            const char* asan = std::getenv("ASAN_OPTIONS");
            variables.push_back("ASAN_OPTIONS=" + (asan != nullptr ? std::string(asan) + ":" : "") +
                                "detect_leaks=0");
        }
        return prueba::ejecutar(
            {.argumentos = args, .variables = variables, .salidas = prueba::Salidas::Juntas});
    }

    Salida importar(const std::vector<std::string>& strace = {}) {
        std::vector<std::string> args;
        if (!strace.empty()) {
            args = {kStrace, "-f", "-qq", "-o", "/dev/null"};
            args.insert(args.end(), strace.begin(), strace.end());
        }
        args.insert(args.end(), {m_cli, "importar", m_elegido.string()});
        return ejecutar(args);
    }

    // Every teacher gets lessons across the week, so that the result is written in several
    // pieces; the keys need not make sense to the school.
    void escribirSoluc() {
        std::vector<std::string> profesores, asignaturas, grupos;
        std::vector<std::pair<int, int>> huecos;
        {
            Table t(m_trabajo, "PROFT.DBF");
            t.open(OpenMode::Shared);
            for (t.first(); !t.eof(); t.next()) {
                profesores.push_back(t.asString("ABREV"));
            }
        }
        {
            Table t(m_trabajo, "ASIGT.DBF");
            t.open(OpenMode::Shared);
            for (t.first(); !t.eof(); t.next()) {
                asignaturas.push_back(t.asString("CASIG"));
                grupos.push_back(t.asString("CGRUP"));
            }
        }
        {
            Table t(m_trabajo, "DIASHORAST.DBF");
            t.open(OpenMode::Shared);
            for (t.first(); !t.eof(); t.next()) {
                huecos.emplace_back(std::stoi(t.asString("DIA")), std::stoi(t.asString("HORA")));
            }
        }
        ASSERT_FALSE(profesores.empty());
        ASSERT_FALSE(asignaturas.empty());
        ASSERT_FALSE(huecos.empty());
        std::vector<Leccion> lecciones;
        for (std::size_t p = 0; p < profesores.size(); ++p) {
            for (std::size_t h = 0; h < huecos.size(); ++h) {
                const std::size_t a = (p * huecos.size() + h) % asignaturas.size();
                lecciones.push_back({profesores[p], huecos[h].first, huecos[h].second,
                                     asignaturas[a], grupos[a], "", ""});
            }
        }
        prueba::escribirSoluc(m_trabajo / "SOLUC.DBF", lecciones);
    }

    // After a killed run: the earlier result as it was, or a whole new one.
    void comprobarTrasLaMatada() {
        const std::string ahora = prueba::leerArchivo(m_resultado);
        if (ahora != kAnterior) {
            EXPECT_EQ(sinFecha(ahora), m_limpio) << "neither the earlier result nor a whole one";
        }
    }

    // A normal run after the killed one completes and leaves only the document and its result.
    void comprobarLaSiguiente() {
        const Salida siguiente = importar();
        EXPECT_EQ(siguiente.estado, 0) << siguiente.salida;
        EXPECT_EQ(siguiente.salida, "Proceso finalizado\n");
        EXPECT_EQ(sinFecha(prueba::leerArchivo(m_resultado)), m_limpio);
        EXPECT_EQ(prueba::nombresEn(m_documentos),
                  (std::set<std::string>{"ejemplo.xml", kResultado}));
    }

    // Kills the import at call N of FAMILY, then checks both runs. True when it was killed.
    bool matarEn(const std::string& familia, int n) {
        SCOPED_TRACE(familia + " #" + std::to_string(n));
        prueba::escribirArchivo(m_resultado, kAnterior);
        prueba::escribirArchivo(m_documentos / kPerdido, "perdido");
        // strace injects only into calls it traces; they go to /dev/null.
        const Salida matada =
            importar({"-e", "trace=" + familia, "-e",
                      "inject=" + familia + ":signal=KILL:when=" + std::to_string(n)});
        EXPECT_TRUE(matada.senal == SIGKILL || matada.estado == 0) << matada.salida;
        comprobarTrasLaMatada();
        comprobarLaSiguiente();
        return matada.senal == SIGKILL;
    }

    // How many times a normal run makes the calls of FAMILY.
    int llamadasDe(const std::string& familia) {
        const fs::path traza = m_carpeta.path() / "traza.txt";
        const Salida s = ejecutar({kStrace, "-f", "-qq", "-o", traza.string(), "-e",
                                   "trace=" + familia, m_cli, "importar", m_elegido.string()});
        EXPECT_EQ(s.estado, 0) << s.salida;
        return static_cast<int>(prueba::lineasDe(prueba::leerArchivo(traza)).size());
    }

    prueba::CarpetaTemporal m_carpeta;
    fs::path m_documentos = m_carpeta.path() / "documentos";
    fs::path m_elegido = m_documentos / "ejemplo.xml";
    fs::path m_resultado = m_documentos / kResultado;
    fs::path m_trabajo = m_carpeta.path() / "wine" / "drive_c" / "VTEMP";
    std::string m_cli = (fs::path(TM_BIN_DIR) / "quorvane-cli").string();
    std::string m_limpio;  // a clean run's result, date masked
};

TEST_F(ImportacionInterrumpida, MatadaEnCadaLlamadaQueCambiaArchivos) {
    int puntos = 0;
    // strace counts each call of a family on its own: N kills at whichever comes N-th first.
    for (const char* familia :
         {"rename,renameat,renameat2", "fsync,fdatasync", "unlink,unlinkat", "linkat"}) {
        int n = 1;
        while (matarEn(familia, n)) {
            ++n;
            ++puntos;
            ASSERT_LT(n, 50) << familia << " is never left to complete";
        }
    }
    // Writes: each one where they are few, else the first, one in the middle and the last.
    for (const char* llamada : {"write", "pwrite64"}) {
        const int veces = llamadasDe(llamada);
        if (veces == 0) {
            continue;
        }
        std::set<int> cuales = {1, (veces + 1) / 2, veces};
        for (int n = 1; veces <= 8 && n <= veces; ++n) {
            cuales.insert(n);
        }
        for (int n : cuales) {
            EXPECT_TRUE(matarEn(llamada, n)) << llamada << " #" << n << " of " << veces;
            ++puntos;
        }
        EXPECT_FALSE(matarEn(llamada, veces + 1));
        std::cout << llamada << ": " << veces << " calls\n";
    }
    std::cout << "killed at " << puntos << " calls\n";
}

// The result reaches the disk before it takes the earlier one's place, and the rename reaches
// it before the run says it is done.
TEST_F(ImportacionInterrumpida, ElResultadoLlegaAlDiscoAntesYDespuesDelRenombrado) {
    const fs::path traza = m_carpeta.path() / "traza.txt";
    const Salida s = ejecutar({kStrace, "-f", "-qq", "-y", "-o", traza.string(), "-e",
                               "trace=fsync,fdatasync,rename,renameat,renameat2,write,pwrite64",
                               m_cli, "importar", m_elegido.string()});
    ASSERT_EQ(s.estado, 0) << s.salida;
    // strace -y names each descriptor: the temporary (unnamed, "#…", or named) lies in the
    // documents' folder; the folder's own descriptor is the folder.
    const std::vector<std::string> lineas = prueba::lineasDe(prueba::leerArchivo(traza));
    const std::string enLaCarpeta = "<" + m_documentos.string() + "/";
    const std::string laCarpeta = "<" + m_documentos.string() + ">";
    const auto primera = [&](const std::string& llamada, const std::string& texto,
                             std::size_t desde) {
        for (std::size_t i = desde; i < lineas.size(); ++i) {
            if (lineas[i].find(llamada) != std::string::npos &&
                lineas[i].find(texto) != std::string::npos) {
                return i;
            }
        }
        return lineas.size();
    };
    const std::size_t renombrado = primera("rename", std::string(kResultado) + "\"", 0);
    ASSERT_LT(renombrado, lineas.size()) << "no rename onto the result";
    std::size_t ultimaEscritura = lineas.size();
    for (std::size_t i = 0; i < renombrado; ++i) {
        if (lineas[i].find("write") != std::string::npos &&
            lineas[i].find(enLaCarpeta) != std::string::npos) {
            ultimaEscritura = i;
        }
    }
    ASSERT_LT(ultimaEscritura, lineas.size()) << "no write to a temporary";
    const std::size_t volcadoArchivo = primera("sync(", enLaCarpeta, ultimaEscritura);
    EXPECT_LT(volcadoArchivo, renombrado) << "the file is not flushed before the rename";
    const std::size_t volcadoCarpeta = primera("fsync(", laCarpeta, renombrado);
    EXPECT_LT(volcadoCarpeta, lineas.size()) << "the folder is not flushed after the rename";
    EXPECT_LT(volcadoCarpeta, primera("write(1", "Proceso finalizado", 0));
}

// A flush to the disk that fails is a failed save: the run says why and nothing is left aside.
TEST_F(ImportacionInterrumpida, UnVolcadoQueFallaEsUnGuardadoFallido) {
    struct Caso {
        int cual;         // which fsync fails: the file's, or the folder's after the rename
        bool sustituido;  // whether the earlier result has been replaced by then
    };
    for (const Caso caso : {Caso{1, false}, Caso{2, true}}) {
        SCOPED_TRACE("fsync #" + std::to_string(caso.cual));
        prueba::escribirArchivo(m_resultado, kAnterior);
        const Salida s = importar({"-e", "trace=fsync", "-e",
                                   "inject=fsync:error=EIO:when=" + std::to_string(caso.cual)});
        EXPECT_NE(s.estado, 0);
        EXPECT_NE(s.salida.find("No se puede guardar el archivo '" + m_resultado.string() +
                                "': error de entrada/salida"),
                  std::string::npos)
            << s.salida;
        EXPECT_EQ(s.salida.find("Proceso finalizado"), std::string::npos);
        const std::string ahora = prueba::leerArchivo(m_resultado);
        if (caso.sustituido) {
            EXPECT_EQ(sinFecha(ahora), m_limpio);
        } else {
            EXPECT_EQ(ahora, kAnterior);
        }
        EXPECT_EQ(prueba::nombresEn(m_documentos),
                  (std::set<std::string>{"ejemplo.xml", kResultado}));
    }
}

}  // namespace
}  // namespace qv
