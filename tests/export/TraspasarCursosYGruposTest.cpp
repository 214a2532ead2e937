/*
 * Tests the step that writes CURSOST from the CURSOS_DEL_CENTRO records and GRUPOST from the
 * UNIDADES records. SetUp puts a NIVELCAN level table in the program folder. Each course converts
 * its key to an integer and looks it up there for its level and studies, and each group takes its
 * level and course from the course whose key text equals its third item. Courses are written
 * before groups, so an error in a course key leaves GRUPOST empty.
 */
#include <gtest/gtest.h>

#include "PasosFixture.h"
#include "dbase/Table.h"
#include "dbase/TableWriter.h"
#include "export/ExportSteps.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "support/Herramientas.h"

namespace qv::prueba {
namespace {

const std::vector<std::string> kCursos = {"ABREV", "TURNO", "NIVEL", "CURSO", "CLAVE", "ESTUD"};
const std::vector<std::string> kGrupos = {"ABREV", "TURNO", "NIVEL",      "CURSO",
                                          "GRUPO", "CLAVE", "CLAVECURSO", "DESCRIP"};

// Cuts a UTF-8 text to ancho Windows-1252 bytes, as a field of that width stores it, and returns
// it as UTF-8.
std::string cortado(const std::string& utf8, std::size_t ancho) {
    return ansiToUtf8(utf8ToAnsi(utf8).substr(0, ancho));
}

class TraspasarCursosYGruposTest : public PasoTest {
protected:
    void SetUp() override {
        // Key 43 has no abbreviation and key 44 no studies; the second row for key 42 is never
        // used, because the first row of a key is the one taken.
        crearNivelcan(m_programa.path(), {
                                             {42, "ESO", "Educación Secundaria Obligatoria"},
                                             {43, "", "Bachillerato"},
                                             {44, "ESO", ""},
                                             {42, "XXX", "second row of the same key"},
                                         });
    }

    // Every unit goes to course 42, so its level is ESO; only the abbreviations are returned.
    std::vector<std::string> abreviaturas(const std::vector<std::string>& nombres) {
        std::vector<Fila> unidades;
        for (const std::string& n : nombres) {
            unidades.push_back({"1", n, "42"});
        }
        cargar({{"UNIDADES", unidades}});
        TraspasarCursosYGrupos(m_session, m_nuevas);
        return columna(leer("GRUPOST", {"ABREV"}), 0);
    }
};

TEST_F(TraspasarCursosYGruposTest, CoursesTakeTheirLevelFromTheLevelTable) {
    // The key is trimmed for the search but written as given: ' 0042 ' finds key 42 and CLAVE
    // holds '0042'. A blank abbreviation or an unknown key gives the level 'Niv', CURSO is the
    // name's first character, and the one-item record is skipped.
    cargar({{"CURSOS_DEL_CENTRO",
             {{" 0042 ", "1º ESO"},
              {"43", "1º Bachillerato"},
              {"44", "2º ESO"},
              {"99", "Otro"},
              {"45"},
              {"$2A", ""}}}});
    TraspasarCursosYGrupos(m_session, m_nuevas);
    EXPECT_EQ(leer("CURSOST", kCursos),
              (std::vector<Fila>{
                  {"", "", "ESO", "1", "0042", "Educación Secundaria Obligatoria"},
                  {"", "", "Niv", "1", "43", "Bachillerato"},
                  {"", "", "ESO", "2", "44", ""},
                  {"", "", "Niv", "O", "99", ""},
                  // The system's conversion reads '$' as hexadecimal: 0x2A is 42.
                  {"", "", "ESO", "", "$2A", "Educación Secundaria Obligatoria"},
              }));
}

TEST_F(TraspasarCursosYGruposTest, AKeyThatIsNoWholeNumberEndsTheStep) {
    // The second course raises on its key, so the third course and every unit are never written.
    cargar({{"CURSOS_DEL_CENTRO", {{"42", "1º ESO"}, {" 4x2 ", "2º ESO"}, {"43", "1º Bach"}}},
            {"UNIDADES", {{"7001", "1º ESO A", "42"}}}});
    try {
        TraspasarCursosYGrupos(m_session, m_nuevas);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'4x2' no es un valor entero válido");
    }
    EXPECT_EQ(columna(leer("CURSOST", {"CLAVE"}), 0), (std::vector<std::string>{"42"}));
    EXPECT_TRUE(leer("GRUPOST", kGrupos).empty());
    // Nothing is left open: the tables can be replaced at once.
    cargar({{"CURSOS_DEL_CENTRO", {{"43", "1º Bach"}}}});
    TraspasarCursosYGrupos(m_session, m_nuevas);
    // The rerun replaces CURSOST instead of adding to it.
    EXPECT_EQ(columna(leer("CURSOST", {"CLAVE"}), 0), (std::vector<std::string>{"43"}));
}

TEST_F(TraspasarCursosYGruposTest, GroupsTakeTheirCourseAndADescription) {
    cargar({{"CURSOS_DEL_CENTRO", {{"42", "1º ESO"}, {"44", "1º ESO"}}},
            {"UNIDADES",
             {{"7001", "1º ESO A", "42"},
              {"7002", "1º ESO B", "44"},
              {"7003", "Aula Z", "99"},
              {"7004", "X", "042"},
              {"7005", "Sin curso"},
              {"7006"}}}});
    TraspasarCursosYGrupos(m_session, m_nuevas);
    // ABREV is the name without spaces, cut to four and trimmed, and numbered on repeats; GRUPO is
    // the name's last character. DESCRIP is '(name) ' plus the studies when the level has them;
    // otherwise it is the level, course and group, each preceded by a space, so a unit without a
    // course gets '   Z'. '042' matches no course, because the course key is compared as text. A
    // unit without its third item keeps an empty CLAVECURSO, and a one-item unit is skipped.
    EXPECT_EQ(leer("GRUPOST", kGrupos),
              (std::vector<Fila>{
                  {"1ºES", "", "ESO", "1", "A", "7001", "42",
                   cortado("(1º ESO A) Educación Secundaria Obligatoria", 40)},
                  {"1ºE1", "", "ESO", "1", "B", "7002", "44", " ESO 1 B"},
                  {"Aula", "", "", "", "Z", "7003", "99", "   Z"},
                  {"X", "", "", "", "X", "7004", "042", "   X"},
                  {"Sinc", "", "", "", "o", "7005", "", "   o"},
              }));
    Table t(m_trabajo.path(), "GRUPOST.DBF");
    t.open(OpenMode::Shared);
    t.first();
    // Read without conversion, 'º' is the single byte 0xBA, so the cut to four counts Windows-1252
    // bytes.
    EXPECT_EQ(t.asString("ABREV"),
              "1\xBA"
              "ES");
}

TEST_F(TraspasarCursosYGruposTest, AbbreviationSequences) {
    struct Caso {
        const char* nombre;
        std::vector<std::string> unidades;
        std::vector<std::string> esperadas;
    };
    std::vector<std::string> doce;
    // Twelve units of one stem, with the letters A to L.
    for (char letra = 'A'; letra < 'A' + 12; ++letra) {
        doce.push_back(std::string("1º ESO ") + letra);
    }
    const std::vector<Caso> casos = {
        {"worked examples",
         {"1º ESO A", "1º ESO B", "1º ESO C", "2 A", "2a"},
         {"1ºES", "1ºE1", "1ºE2", "2A", "2a1"}},
        // Unique only up to ten repeats: the eleventh and twelfth share the shortened value.
        {"twelve of one stem",
         doce,
         {"1ºES", "1ºE1", "1ºE2", "1ºE3", "1ºE4", "1ºE5", "1ºE6", "1ºE7", "1ºE8", "1ºE9", "1º10",
          "1º10"}},
        {"accented letters fold too", {"Álg A", "álg a"}, {"ÁlgA", "álg1"}},
        {"control characters trimmed", {"AB C\tD", "ABC"}, {"ABC", "ABC1"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(abreviaturas(c.unidades), c.esperadas);
    }
}

TEST_F(TraspasarCursosYGruposTest, EmptyCoursesLeaveGroupsWithoutLevel) {
    // With no courses, the groups keep an empty level and course, and DESCRIP is three spaces and
    // the group letter.
    cargar({{"CURSOS_DEL_CENTRO", {}}, {"UNIDADES", {{"7001", "1º ESO A", "42"}}}});
    TraspasarCursosYGrupos(m_session, m_nuevas);
    EXPECT_TRUE(leer("CURSOST", kCursos).empty());
    EXPECT_EQ(leer("GRUPOST", {"NIVEL", "CURSO", "DESCRIP"}),
              (std::vector<Fila>{{"", "", "   A"}}));
}

TEST_F(TraspasarCursosYGruposTest, ASecondExportGivesTheSameTables) {
    const std::vector<GrupoDatos> documento = {
        {"CURSOS_DEL_CENTRO", {{"42", "1º ESO"}, {"43", "1º Bach"}}},
        {"UNIDADES",
         {{"7001", "1º ESO A", "42"}, {"7002", "1º ESO B", "42"}, {"7003", "1º BACH", "43"}}},
    };
    cargar(documento);
    TraspasarCursosYGrupos(m_session, m_nuevas);
    const auto cursos = leer("CURSOST", kCursos);
    const auto grupos = leer("GRUPOST", kGrupos);
    cargar(documento);
    // The second run gives '1ºES' again, so numbering from the first run is not carried over.
    TraspasarCursosYGrupos(m_session, m_nuevas);
    EXPECT_EQ(leer("CURSOST", kCursos), cursos);
    EXPECT_EQ(leer("GRUPOST", kGrupos), grupos);
    EXPECT_EQ(columna(grupos, 0), (std::vector<std::string>{"1ºES", "1ºE1", "1ºBA"}));
}

TEST_F(TraspasarCursosYGruposTest, ALevelTableWithoutTheKeyFieldEndsTheStep) {
    // A level table whose key field is named CLAVE instead of X_OFERTAMATRIG.
    TableWriter(m_programa.path() / "NIVELCAN.DBF",
                {"NIVELCAN",
                 {textField("CLAVE", 10), textField("NIVEL_ABREV", 5), textField("ESTUDIO", 40)},
                 {}},
                localToday())
        .replace();
    cargar({{"CURSOS_DEL_CENTRO", {{"42", "1º ESO"}}}});
    try {
        TraspasarCursosYGrupos(m_session, m_nuevas);
        FAIL() << "no error";
    } catch (const TableError& e) {
        EXPECT_STREQ(e.what(), "wwTableNIVELEX: No se encuentra el campo 'X_OFERTAMATRIG'");
    }
    // Without courses the table is never searched.
    cargar({{"UNIDADES", {{"7001", "1º ESO A", "42"}}}});
    TraspasarCursosYGrupos(m_session, m_nuevas);
    EXPECT_EQ(leer("GRUPOST", {"ABREV"}).size(), 1u);
}

// A school's own level table may hold the key with decimals or as text; it is found by value.
TEST_F(TraspasarCursosYGruposTest, ALevelTableOfAnotherOriginIsSearchedByValue) {
    struct Caso {
        const char* nombre;
        FieldDef clave;
        std::vector<std::pair<std::string, std::string>> filas;  // key as written, level
    };
    // With the float key, 42.5 is not 42 and the row without a key value is passed over. With the
    // text key, 'abc' is passed over, and ' 42' is the first row equal to 42, so it wins over the
    // later '42'. Course '0' matches no row in either table, the keyless row included, so it gets
    // 'Niv'.
    const std::vector<Caso> casos = {
        {"float key", floatField("X_OFERTAMATRIG"), {{"42.5", "MED"}, {"", "NUL"}, {"42", "ESO"}}},
        {"text key",
         textField("X_OFERTAMATRIG", 10),
         {{"abc", "TXT"}, {" 42", "ESO"}, {"42", "DUP"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        {
            TableWriter t(
                m_programa.path() / "NIVELCAN.DBF",
                {"NIVELCAN", {c.clave, textField("NIVEL_ABREV", 5), textField("ESTUDIO", 40)}, {}},
                localToday());
            for (const auto& [clave, nivel] : c.filas) {
                t.append();
                if (!clave.empty()) {
                    // An empty key leaves the field unset, so the row has no key value.
                    if (c.clave.kind == FieldKind::Float) {
                        t.setFloat("X_OFERTAMATRIG", std::stod(clave));
                    } else {
                        t.setString("X_OFERTAMATRIG", clave);
                    }
                }
                t.setString("NIVEL_ABREV", nivel);
            }
            t.replace();
        }
        cargar({{"CURSOS_DEL_CENTRO", {{"42", "1º ESO"}, {"0", "Otro"}}}});
        TraspasarCursosYGrupos(m_session, m_nuevas);
        EXPECT_EQ(columna(leer("CURSOST", {"NIVEL"}), 0), (std::vector<std::string>{"ESO", "Niv"}));
    }
}

TEST_F(TraspasarCursosYGruposTest, IndependentReaderSeesTheSameRows) {
    cargar({{"CURSOS_DEL_CENTRO", {{"42", "1º ESO"}, {"99", "2º ESO"}}},
            {"UNIDADES", {{"7001", "1º ESO A", "42"}, {"7002", "2º ESO A", "99"}}}});
    TraspasarCursosYGrupos(m_session, m_nuevas);
    bool ausente = false;
    // Course 99 is missing from the level table, hence 'Niv' and empty studies.
    const auto cursos = leerIndependiente(tabla("CURSOST"), kCursos, &ausente);
    if (ausente) {
        return faltaHerramienta("python3-dbfread");
    }
    EXPECT_EQ(cursos, (std::vector<Fila>{
                          {"", "", "ESO", "1", "42", "Educación Secundaria Obligatoria"},
                          {"", "", "Niv", "2", "99", ""},
                      }));
    // Unit 7002's course has no studies, so its description is built from the level, course and
    // group.
    EXPECT_EQ(leerIndependiente(tabla("GRUPOST"), kGrupos, &ausente),
              (std::vector<Fila>{
                  {"1ºES", "", "ESO", "1", "A", "7001", "42",
                   cortado("(1º ESO A) Educación Secundaria Obligatoria", 40)},
                  {"2ºES", "", "Niv", "2", "A", "7002", "99", " Niv 2 A"},
              }));
}

}  // namespace
}  // namespace qv::prueba
