// The level table built beside the executables from data/nivelcan.tsv, and the generator's
// refusal of rows that do not fit.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "PasosFixture.h"
#include "dbase/TableReader.h"
#include "formats/WorkTables.h"
#include "platform/Text.h"
#include "support/Herramientas.h"
#include "support/Proceso.h"

namespace qv::prueba {
namespace {

namespace fs = std::filesystem;

// Reads the rows of a tab-separated text file, skipping empty lines and lines that start with '#'.
// Splitting with getline drops a trailing empty column ("a\t" gives {"a"}), and a file that cannot
// be opened yields no rows.
std::vector<Fila> filasDelTexto(const fs::path& archivo) {
    std::ifstream in(archivo);
    std::vector<Fila> filas;
    std::string linea;
    while (std::getline(in, linea)) {
        if (linea.empty() || linea[0] == '#') {
            continue;
        }
        Fila f;
        std::istringstream partes(linea);
        std::string parte;
        while (std::getline(partes, parte, '\t')) {
            f.push_back(parte);
        }
        filas.push_back(f);
    }
    return filas;
}

TEST(Nivelcan, BuiltBesideTheExecutablesFromItsRows) {
    const fs::path tabla = fs::path(TM_BIN_DIR) / "NIVELCAN.DBF";
    ASSERT_TRUE(fs::exists(tabla));
    const auto esperadas = filasDelTexto(TM_SOURCE_DIR "/data/nivelcan.tsv");
    // At least twenty rows, so an empty or nearly empty source cannot pass the comparison that
    // follows.
    EXPECT_GE(esperadas.size(), 20u);
    EXPECT_EQ(leerTabla(tabla, {"X_OFERTAMATRIG", "NIVEL_ABREV", "ESTUDIO"}), esperadas);

    const TableReader t(tabla.parent_path(), "NIVELCAN.dbf", OpenMode::Shared);
    EXPECT_EQ(t.fields().size(), tablas::NIVELCAN.fields.size());
    int fila = 0;
    // A linear search for the row whose key matches 3101; if no row does, fila ends equal to
    // rowCount and the assertion below stops the test.
    while (fila < t.rowCount() && !t.matches(fila, t.field("X_OFERTAMATRIG"), "3101")) {
        ++fila;
    }
    ASSERT_LT(fila, t.rowCount());
    EXPECT_EQ(t.asInteger(fila, "X_OFERTAMATRIG"), 3101);
    // The stored text is compared as Windows-1252 bytes, so the accented letter must be a single
    // byte in the table.
    EXPECT_EQ(t.asString(fila, "ESTUDIO"), utf8ToAnsi("Educación Secundaria Obligatoria"));

    bool ausente = false;
    const auto independientes =
        leerIndependiente(tabla, {"X_OFERTAMATRIG", "NIVEL_ABREV", "ESTUDIO"}, &ausente);
    // Without dbfread the second reading is skipped rather than failed.
    if (ausente) {
        return faltaHerramienta("python3-dbfread");
    }
    EXPECT_EQ(independientes, esperadas);
}

TEST(Nivelcan, GeneratorRefusesRowsThatDoNotFit) {
    struct Caso {
        const char* fila;
        const char* mensaje;
    };
    const std::vector<Caso> casos = {
        {"12x\tESO\tEducación", "the key '12x' is not a whole number"},
        {"12\tESO", "expected 3 tab-separated columns, found 2"},
        {"12\tBACHIL\tBachillerato", "NIVEL_ABREV 'BACHIL' is longer than 5 characters"},
        {"12\tESO\tEducación Secundaria Obligatoria (primer ciclo)",
         "ESTUDIO 'Educación Secundaria Obligatoria (primer ciclo)' is longer than 40 characters"},
        {"12\tESO\tPrecio en €uros ✓", "has characters Windows-1252 lacks"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fila);
        CarpetaTemporal carpeta;
        const fs::path filas = carpeta.path() / "filas.tsv";
        // The temporary stream is closed at the end of this statement, before the generator reads
        // the file.
        std::ofstream(filas) << "# comment\n1\tESO\tBien\n" << c.fila << "\n";
        const fs::path salida = carpeta.path() / "salida";
        const Salida generado =
            ejecutar({.argumentos = {TM_GENERADOR_NIVELCAN, filas.string(), salida.string()},
                      .salidas = Salidas::Juntas});
        const std::string& texto = generado.salida;
        EXPECT_NE(generado.estado, 0);
        EXPECT_NE(texto.find(filas.string() + ":3: "), std::string::npos) << texto;
        EXPECT_NE(texto.find(c.mensaje), std::string::npos) << texto;
        // A refused row leaves no table in the output folder, not even one holding the valid row.
        EXPECT_FALSE(fs::exists(salida / "NIVELCAN.DBF"));
    }
}

}  // namespace
}  // namespace qv::prueba
