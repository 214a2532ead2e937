/*
 * Tests the step that writes one AULAT row per DEPENDENCIAS record, with the record's code as
 * ABREV and its name as NOMBRE. codigos loads the records, runs TraspasarAulas and returns the
 * ABREV column, so most cases check how blank and repeated codes become abbreviations; a record
 * with a single item is skipped.
 */
#include <gtest/gtest.h>

#include "PasosFixture.h"
#include "dbase/TableReader.h"
#include "export/ExportSteps.h"
#include "platform/Text.h"
#include "support/Herramientas.h"

namespace qv::prueba {
namespace {

class TraspasarAulasTest : public PasoTest {
protected:
    std::vector<std::string> codigos(const std::vector<Fila>& dependencias) {
        cargar({{"DEPENDENCIAS", dependencias}});
        TraspasarAulas(m_session, m_nuevas);
        return columna(leer("AULAT", {"ABREV"}), 0);
    }
};

TEST_F(TraspasarAulasTest, HundredAndOneLabsNumberOnTwoCharacters) {
    // All 101 records share the code LAB: the first keeps it, and each repeat is written as its
    // first two characters followed by its count.
    std::vector<Fila> labs(101, Fila{"LAB", "Laboratorio"});
    std::vector<std::string> esperados = {"LAB"};
    for (int i = 1; i <= 99; ++i) {
        esperados.push_back("LA" + std::to_string(i));
    }
    esperados.push_back("LA10");  // 'LA100' cut by the field, the same as the eleventh
    EXPECT_EQ(codigos(labs), esperados);
}

TEST_F(TraspasarAulasTest, CodeSequences) {
    struct Caso {
        const char* nombre;
        std::vector<Fila> dependencias;
        std::vector<std::string> esperados;
    };
    // A blank or space-only code takes a code from the name, and these two names give the same
    // one, so the second is a repeat. Codes compare without regard to case, accented letters
    // included. A one-character code keeps its character before the count, and repeats are found
    // on the full code before it is cut to four.
    const std::vector<Caso> casos = {
        {"blank codes take the name", {{"", "Aula de dibujo"}, {" ", "Aula 2"}}, {"Aula", "Au1"}},
        {"case ignored", {{"lab", "Laboratorio"}, {"LAB", "Laboratorio 2"}}, {"lab", "LA1"}},
        {"accented letters fold too", {{"Á", "Aula"}, {"á", "Aula"}}, {"Á", "á1"}},
        {"one character", {{"A", "Aula A"}, {"A", "Aula A bis"}}, {"A", "A1"}},
        {"checked before the cut",
         {{"TALLER1", "Taller 1"}, {"TALLER2", "Taller 2"}},
         {"TALL", "TALL"}},
        {"record of one item skipped", {{"A1"}, {"A1", "Aula"}}, {"A1"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(codigos(c.dependencias), c.esperados);
    }
}

TEST_F(TraspasarAulasTest, RowsAndTheFieldsLeftBlank) {
    const std::string largo = "Salón de actos y de usos múltiples del edificio B";
    // The name is trimmed and cut to forty Windows-1252 bytes; the other fields are left unset.
    cargar({{"DEPENDENCIAS", {{"A101", " Aula 101 "}, {"SUM", largo}}}});
    TraspasarAulas(m_session, m_nuevas);
    EXPECT_EQ(
        leer("AULAT", {"ABREV", "NOMBRE", "EDIFICIO", "MAXALUM", "DEPCENTRO"}),
        (std::vector<Fila>{{"A101", "Aula 101", "", "", ""},
                           {"SUM", ansiToUtf8(utf8ToAnsi(largo).substr(0, 40)), "", "", ""}}));
    // Opened only after leer, which has already written AULAT into the work folder.
    const TableReader t(m_trabajo.path(), "AULAT.DBF", OpenMode::Shared);
    ASSERT_GT(t.rowCount(), 0);
    for (int fila = 0; fila < t.rowCount(); ++fila) {
        // MAXALUM must read as null on every row, not as zero.
        EXPECT_TRUE(t.isNull(fila, "MAXALUM"));
    }
}

TEST_F(TraspasarAulasTest, IndependentReaderSeesTheSameRows) {
    // Two blank codes whose names start with 'Gimnasio' give the name-derived code 'Gimn' and its
    // repeat 'Gi1'.
    cargar(
        {{"DEPENDENCIAS", {{"", "Gimnasio"}, {"", "Gimnasio pequeño"}, {"LAB", "Laboratorio"}}}});
    TraspasarAulas(m_session, m_nuevas);
    bool ausente = false;
    const auto filas = leerIndependiente(
        tabla("AULAT"), {"ABREV", "NOMBRE", "EDIFICIO", "MAXALUM", "DEPCENTRO"}, &ausente);
    if (ausente) {
        return faltaHerramienta("python3-dbfread");
    }
    EXPECT_EQ(filas, (std::vector<Fila>{{"Gimn", "Gimnasio", "", "", ""},
                                        {"Gi1", "Gimnasio pequeño", "", "", ""},
                                        {"LAB", "Laboratorio", "", "", ""}}));
}

}  // namespace
}  // namespace qv::prueba
