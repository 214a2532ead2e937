// The sample document exported, a timetable placed on what it wrote, and imported: every byte
// of every file the two runs leave is compared with ejemplo.golden.txt (see Golden.h to rewrite
// it when a change of output is intended).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/SolucSintetica.h"
#include "golden/Golden.h"
#include "golden/TraspasoFijo.h"
#include "golden/Volcado.h"
#include "import/Fixtures.h"

namespace qv::prueba {
namespace {

namespace fs = std::filesystem;

// Five lessons for each of the sample's sixteen teachers, over its groups and time slots, some
// unplaced and some without duty or room.
constexpr int kLecciones = 80;

TEST(GoldenEjemplo, ExportAndImportWriteTheSameBytes) {
    CarpetaTemporal carpeta;
    const fs::path documento = carpeta.path() / "ejemplo.xml";
    const fs::path trabajo = carpeta.path() / "VTEMP";
    fs::copy_file(fs::path(TM_SOURCE_DIR) / "data" / "ejemplo.xml", documento);
    const std::vector<std::string> finalizado{"Proceso finalizado"};

    ASSERT_EQ(exportarConRelojFijo(documento, trabajo, TM_BIN_DIR), finalizado);
    bench::escribirSolucSintetica(trabajo, kLecciones);
    ASSERT_EQ(importarConRelojFijo(documento, trabajo, TM_BIN_DIR), finalizado);

    const std::string resultado = "ResultadoVelkorejemplo.xml";
    const std::string volcado = volcadoHexDeCarpeta(trabajo) +
                                volcadoTexto(resultado, leerArchivo(carpeta.path() / resultado));
    EXPECT_TRUE(coincideConGolden("ejemplo", volcado));
}

}  // namespace
}  // namespace qv::prueba
