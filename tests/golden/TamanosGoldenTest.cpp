// The benchmark's synthetic schools exported, their SOLUC.DBF placed, and imported: the size
// and SHA-256 of every file the runs leave are compared with <size>.golden.txt (see Golden.h to
// rewrite one when a change of output is intended). The region size runs as a ctest test of its
// own case and skips when QUORVANE_SANITIZERS is set: a build with sanitizers would take minutes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "bench/DocumentoSintetico.h"
#include "bench/SolucSintetica.h"
#include "golden/Golden.h"
#include "golden/TraspasoFijo.h"
#include "golden/Volcado.h"
#include "import/Fixtures.h"

namespace qv::bench {

// A size by its name in the test's messages.
void PrintTo(const Tamano& tamano, std::ostream* os) {
    *os << tamano.nombre;
}

}  // namespace qv::bench

namespace qv::prueba {
namespace {

namespace fs = std::filesystem;

class GoldenTamanos : public testing::TestWithParam<bench::Tamano> {};

TEST_P(GoldenTamanos, ExportAndImportWriteTheSameBytes) {
    const bench::Tamano& tamano = GetParam();
    if (tamano.nombre == bench::tamanoRegion().nombre && std::getenv("QUORVANE_SANITIZERS")) {
        GTEST_SKIP() << "the region size takes too long in a build with sanitizers";
    }
    CarpetaTemporal carpeta;
    const fs::path documento = carpeta.path() / "sintetico.xml";
    const fs::path trabajo = carpeta.path() / "VTEMP";
    escribirArchivo(documento, bench::documentoSintetico(tamano));
    const std::vector<std::string> finalizado{"Proceso finalizado"};

    ASSERT_EQ(exportarConRelojFijo(documento, trabajo, TM_BIN_DIR), finalizado);
    bench::escribirSolucSintetica(trabajo, tamano.filasSoluc);
    ASSERT_EQ(importarConRelojFijo(documento, trabajo, TM_BIN_DIR), finalizado);

    const std::string resultado = "ResultadoVelkorsintetico.xml";
    const std::string resumen = lineaDeResumen("sintetico.xml", documento) +
                                resumenDeCarpeta(trabajo) +
                                lineaDeResumen(resultado, carpeta.path() / resultado);
    EXPECT_TRUE(coincideConGolden(tamano.nombre, resumen));
}

INSTANTIATE_TEST_SUITE_P(Bench, GoldenTamanos,
                         testing::Values(bench::tamanoEscuela(), bench::tamanoDistrito(),
                                         bench::tamanoRegion()),
                         [](const testing::TestParamInfo<bench::Tamano>& info) {
                             return info.param.nombre;
                         });

}  // namespace
}  // namespace qv::prueba
