// A real Windows program, run with Wine, holds a work-folder table the way the timetabling
// program does (share modes Wine keeps to itself, or a byte-range lock) while quorvane-cli runs:
// the run is refused, nothing in the work folder changes, and the program's own write still
// reaches the file it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import/Fixtures.h"
#include "support/Espera.h"
#include "support/Herramientas.h"
#include "support/Instantanea.h"
#include "support/Proceso.h"
#include "wine/EntornoWine.h"

namespace qv::prueba {
namespace {

namespace fs = std::filesystem;

// What the Windows program appends to the file it held when it is told to stop.
const char* const kMarca = "<sostenido>";

fs::path prefijo() {
    return prefijoDeLasPruebas();
}
fs::path trabajo() {
    return prefijo() / "drive_c" / "VTEMP";
}
fs::path sostenerExe() {
    return fs::path(TM_BIN_DIR) / "sostener.exe";
}

// quorvane-cli run to its end with ARGUMENTS in the Wine environment.
Salida cli(const std::vector<std::string>& argumentos) {
    std::vector<std::string> orden = {(fs::path(TM_BIN_DIR) / "quorvane-cli").string()};
    orden.insert(orden.end(), argumentos.begin(), argumentos.end());
    return ejecutar({.argumentos = orden, .variables = variablesWine(prefijo())});
}

bool terminaEn(const std::string& texto, const std::string& final) {
    return texto.size() >= final.size() &&
           texto.compare(texto.size() - final.size(), final.size(), final) == 0;
}

// sostener.exe holding FILE in MODE until it is told to stop; the destructor tells it and waits.
class ProgramaWindows {
public:
    ProgramaWindows(const std::string& modo, const fs::path& archivo, const fs::path& carpeta)
        : m_listo(carpeta / "listo"), m_fin(carpeta / "fin") {
        fs::remove(m_listo);
        fs::remove(m_fin);
        m_proceso.emplace(
            Arranque{.argumentos = {"wine", sostenerExe().string(), modo, rutaWindows(archivo),
                                    rutaWindows(m_listo), rutaWindows(m_fin)},
                     .variables = variablesWine(prefijo())});
    }
    ~ProgramaWindows() { terminar(); }
    ProgramaWindows(const ProgramaWindows&) = delete;
    ProgramaWindows& operator=(const ProgramaWindows&) = delete;

    // True once the program holds the file; false when it ended first or never got there.
    bool esperarListo() {
        return esperarA([&] { return fs::exists(m_listo) || m_proceso->terminado(); }, 120) &&
               fs::exists(m_listo);
    }

    // Tells the program to stop and answers its exit status (0: it wrote its mark and closed).
    int terminar() {
        escribirArchivo(m_fin, "");
        return m_proceso->esperar(120).value_or(-1);
    }

private:
    fs::path m_listo;
    fs::path m_fin;
    std::optional<ProcesoHijo> m_proceso;
};

const char* const kModos[] = {"exclusivo", "denegar-escritura", "bloqueo"};

class TablaRetenidaPorWine : public ::testing::Test {
protected:
    void SetUp() override {
        const bool hayWine = enElPath("wine") && enElPath("wineboot");
        if (!hayWine || !fs::exists(sostenerExe())) {
            return faltaHerramienta(!hayWine ? "wine" : sostenerExe().string());
        }
        ASSERT_TRUE(prepararPrefijo(prefijo()));
    }

    // A fresh work folder made by an export of the sample document.
    void carpetaExportada() {
        fs::remove_all(trabajo());
        const Salida r = exportar();
        ASSERT_EQ(r.estado, 0) << r.salida << r.errores;
        ASSERT_TRUE(fs::exists(trabajo() / "PROFT.DBF"));
    }

    static fs::path ejemplo() { return fs::path(TM_SOURCE_DIR) / "data" / "ejemplo.xml"; }

    // quorvane-cli exportar of the sample document.
    Salida exportar() { return cli({"exportar", ejemplo().string(), "--plantilla", "1"}); }

    CarpetaTemporal m_carpeta;
};

TEST_F(TablaRetenidaPorWine, LaExportacionNoReemplazaNada) {
    for (const char* modo : kModos) {
        for (const char* tabla : {"PROFT.DBF", "ASIGT.DBF"}) {
            SCOPED_TRACE(std::string(modo) + " " + tabla);
            ASSERT_NO_FATAL_FAILURE(carpetaExportada());
            const Instantanea antes = instantanea(trabajo());
            ProgramaWindows programa(modo, trabajo() / tabla, m_carpeta.path());
            ASSERT_TRUE(programa.esperarListo());

            const Salida r = exportar();
            EXPECT_EQ(r.estado, 1);
            EXPECT_NE(r.errores.find((trabajo() / tabla).string()), std::string::npos) << r.errores;
            EXPECT_TRUE(terminaEn(r.errores, "está en uso por otro programa\n")) << r.errores;
            EXPECT_TRUE(instantanea(trabajo()) == antes) << "work folder changed";

            // The file the program held is still the one in the work folder.
            ASSERT_EQ(programa.terminar(), 0);
            EXPECT_TRUE(leerArchivo(trabajo() / tabla) == antes.at(tabla) + kMarca)
                << "the program's write did not reach " << tabla << " in the work folder";
        }
    }
}

TEST_F(TablaRetenidaPorWine, LaImportacionNoLeeUnaSolucionAbierta) {
    const fs::path documento = m_carpeta.path() / "horario.xml";
    const fs::path resultado = m_carpeta.path() / "ResultadoVelkorhorario.xml";
    escribirArchivo(documento, leerArchivo(ejemplo()));
    for (const char* modo : kModos) {
        SCOPED_TRACE(modo);
        fs::remove(resultado);
        ASSERT_NO_FATAL_FAILURE(carpetaExportada());
        const fs::path soluc = trabajo() / "SOLUC.DBF";
        escribirSoluc(soluc, {{"ANA", 1, 1, "MAT", "1A", "", "A1"}});
        const Instantanea antes = instantanea(trabajo());
        ProgramaWindows programa(modo, soluc, m_carpeta.path());
        ASSERT_TRUE(programa.esperarListo());

        const Salida r = cli({"importar", documento.string()});
        EXPECT_EQ(r.estado, 1);
        EXPECT_EQ(r.errores, "No se puede abrir la tabla " + soluc.string() +
                                 ": está en uso por otro programa\n");
        EXPECT_FALSE(fs::exists(resultado));
        EXPECT_TRUE(instantanea(trabajo()) == antes) << "work folder changed";

        ASSERT_EQ(programa.terminar(), 0);
        EXPECT_TRUE(leerArchivo(soluc) == antes.at("SOLUC.DBF") + kMarca)
            << "the program's write did not reach SOLUC.DBF in the work folder";
    }
}

}  // namespace
}  // namespace qv::prueba
