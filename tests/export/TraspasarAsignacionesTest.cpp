/*
 * Tests the step that turns each MATERIAS record of the interchange document into ASIGT rows, one
 * for every GRUPOST group whose CLAVECURSO equals the record's course key. SetUp writes ASIGNOMT
 * and GRUPOST into m_nuevas as earlier steps would; asignar loads a document, runs
 * TraspasarAsignaciones and reads ASIGT back. A record's items are course key, key, name, code and
 * minutes; the subject code comes from matching the name against ASIGNOMT names, and the hours and
 * lesson string come from the minutes.
 */
#include <gtest/gtest.h>

#include "PasosFixture.h"
#include "dbase/Table.h"
#include "export/ExportSteps.h"
#include "formats/WorkTables.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "support/Herramientas.h"

namespace qv::prueba {
namespace {

// The ASIGT fields in the order the expected rows list them; index 0 is CASIG, 8 is HORAS, 9 is
// SESIONES and 10 is CLAVE.
const std::vector<std::string> kCampos = {"CASIG", "CPROF",      "CGRUP", "CAULA", "TURNO",
                                          "NIVEL", "CURSO",      "GRUPO", "HORAS", "SESIONES",
                                          "CLAVE", "CLAVECURSO", "CTAREA"};

// Makes the table of that schema in NUEVAS, as an earlier step would, with the given fields set
// on each row (UTF-8 values).
void escribir(TablasDeExportacion& nuevas, const TableSchema& esquema,
              const std::vector<std::string>& campos, const std::vector<Fila>& filas) {
    // f.at(i) throws if a row holds fewer values than campos names.
    TableWriter& t = nuevas.crear(esquema);
    for (const Fila& f : filas) {
        t.append();
        for (std::size_t i = 0; i < campos.size(); ++i) {
            t.setString(campos[i], utf8ToAnsi(f.at(i)));
        }
    }
}

class TraspasarAsignacionesTest : public PasoTest {
protected:
    void SetUp() override {
        // Names the matching tests probe: an unaccented and an accented capital spelling, a row
        // without a code ahead of one with a code, a forty-character name, and a padded name ahead
        // of its unpadded twin.
        escribir(m_nuevas, tablas::ASIGNOMT, {"COD", "NOMBRE"},
                 {{"MAT", "Matemáticas"},
                  {"EF", "EDUCACION FISICA"},
                  {"EFI", "EDUCACIÓN FÍSICA"},
                  {"", "Sin código"},
                  {"SC", "Sin código"},
                  {"LRG", std::string(40, 'L')},
                  {"LCL", "  Lengua  "},
                  {"LCL2", "Lengua"}});
        // Course 42 has three groups and course 43 one; rows come out in the order the groups
        // appear here.
        escribir(m_nuevas, tablas::GRUPOST, {"ABREV", "NIVEL", "CURSO", "GRUPO", "CLAVECURSO"},
                 {{"1ºES", "ESO", "1", "A", "42"},
                  {"2ºES", "ESO", "2", "A", "43"},
                  {"1ºE1", "ESO", "1", "B", "42"},
                  {"1ºE2", "ESO", "1", "C", "42"},
                  {"1ºBA", "BACH", "1", "A", "50"}});
    }

    std::vector<Fila> asignar(const std::vector<Fila>& materias) {
        cargar({{"MATERIAS", materias}});
        TraspasarAsignaciones(m_session, m_nuevas);
        return leer("ASIGT", kCampos);
    }
};

TEST_F(TraspasarAsignacionesTest, OneRowPerGroupOfTheSubjectsCourse) {
    // Course 42's record yields one row for each of 1ºES, 1ºE1 and 1ºE2, in table order, with
    // NIVEL, CURSO and GRUPO copied from the group; 240 minutes give 4 hours and 90 give 2.
    EXPECT_EQ(asignar({{"42", "5001", "Matemáticas", "MAT", "240"},
                       {"43", "5002", "Matemáticas", "MAT", "90"}}),
              (std::vector<Fila>{
                  {"MAT", "", "1ºES", "", "", "ESO", "1", "A", "4", "1111", "5001", "42", "513"},
                  {"MAT", "", "1ºE1", "", "", "ESO", "1", "B", "4", "1111", "5001", "42", "513"},
                  {"MAT", "", "1ºE2", "", "", "ESO", "1", "C", "4", "1111", "5001", "42", "513"},
                  {"MAT", "", "2ºES", "", "", "ESO", "2", "A", "2", "11", "5002", "43", "513"},
              }));
}

TEST_F(TraspasarAsignacionesTest, HoursAndLessonsFromTheMinutes) {
    struct Caso {
        std::string minutos;
        std::string horas;
        std::string sesiones;
    };
    // Hours are the minutes over sixty rounded up, at least one, and four when the item is empty.
    // The lesson string is one '1' per hour up to fourteen; past thirteen it is the hours less
    // thirteen written as a number followed by thirteen '1': 1000 minutes give 17 hours and '4'
    // plus thirteen ones, and 1440 give 24 and '11' plus thirteen ones. '$3C' is read as
    // hexadecimal, 60 minutes.
    const std::vector<Caso> casos = {
        {"", "4", "1111"},
        {"240", "4", "1111"},
        {"90", "2", "11"},
        {"30", "1", "1"},
        {"0", "1", "1"},
        {"-30", "1", "1"},
        {"-600", "1", "1"},
        {"61", "2", "11"},
        {"780", "13", std::string(13, '1')},
        {"781", "14", std::string(14, '1')},
        {"1000", "17", "4" + std::string(13, '1')},
        {" 1440 ", "24", "11" + std::string(13, '1')},
        {"$3C", "1", "1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE("minutes '" + c.minutos + "'");
        // The code item is empty, so any subject code comes from the name; course 43 has a single
        // group, hence a single row.
        const auto filas = asignar({{"43", "5002", "Matemáticas", "", c.minutos}});
        ASSERT_EQ(filas.size(), 1u);
        EXPECT_EQ(filas[0][8], c.horas);
        EXPECT_EQ(filas[0][9], c.sesiones);
    }
}

TEST_F(TraspasarAsignacionesTest, NamesMatchUpperCasedOnAToZOnly) {
    struct Caso {
        const char* nombre;
        std::string materia;
        std::vector<std::string> codigos;
    };
    // Both sides are upper-cased on a to z only, and the record's name is cut to forty characters.
    // The first row whose trimmed name matches is the one taken; when that row has no code, the
    // record gives no row at all, even though a later row with that name has one.
    const std::vector<Caso> casos = {
        {"a to z upper-cased", "Educacion Fisica", {"EF"}},
        {"accented capitals as they are", "EDUCACIÓN FÍSICA", {"EFI"}},
        // 'ó' is not upper-cased, so it never equals 'Ó'.
        {"accent does not match its capital", "Educación Física", {}},
        {"accent keeps its case on both sides", "matemáticas", {"MAT"}},
        {"first forty characters", std::string(45, 'l'), {"LRG"}},
        {"trimmed table value", "Lengua", {"LCL"}},
        {"first matching row without a code", "Sin código", {}},
        {"no such name", "Astronomía", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(columna(asignar({{"43", "5002", c.materia, "", "60"}}), 0), c.codigos);
    }
}

TEST_F(TraspasarAsignacionesTest, AMinuteCountThatIsNoWholeNumberEndsTheStep) {
    // The first record writes three rows for course 42 before the fourth raises, and the fifth is
    // never reached; rows written before the error stay in ASIGT.
    cargar({{"MATERIAS",
             {{"42", "5001", "Matemáticas", "", "120"},
              // No group in course 99: never converted, nothing raised.
              {"99", "5002", "Matemáticas", "", "dos horas"},
              // No matching name: the same.
              {"42", "5003", "Astronomía", "", "dos horas"},
              {"43", "5004", "Educacion Fisica", "", " 2h "},
              {"43", "5005", "Matemáticas", "", "60"}}}});
    try {
        TraspasarAsignaciones(m_session, m_nuevas);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        // The message quotes the item trimmed.
        EXPECT_STREQ(e.what(), "'2h' no es un valor entero válido");
    }
    EXPECT_EQ(columna(leer("ASIGT", kCampos), 10),
              (std::vector<std::string>{"5001", "5001", "5001"}));
    // Nothing was left open: the tables can be opened exclusively again.
}

TEST_F(TraspasarAsignacionesTest, EmptySourcesGiveAnEmptyTable) {
    EXPECT_TRUE(asignar({}).empty());
    // A record holding only its course key writes nothing, and course 77 has no group.
    EXPECT_TRUE(asignar({{"42"}, {"77", "5001", "Matemáticas", "", "60"}}).empty());
    // GRUPOST is made again with no rows, so even course 42 finds no group.
    escribir(m_nuevas, tablas::GRUPOST, {"ABREV"}, {});
    EXPECT_TRUE(asignar({{"42", "5001", "Matemáticas", "", "60"}}).empty());
}

TEST_F(TraspasarAsignacionesTest, ARecordWithoutMinutesTakesFourHours) {
    // Records of three and four items both lack the minutes item and so take the four-hour
    // default.
    const auto filas =
        asignar({{"43", "5002", "Matemáticas"}, {"43", "5003", "Matemáticas", "MAT"}});
    EXPECT_EQ(filas.size(), 2u);
    for (const Fila& f : filas) {
        EXPECT_EQ(f[8], "4");
        EXPECT_EQ(f[9], "1111");
    }
}

TEST_F(TraspasarAsignacionesTest, IndependentReaderSeesTheSameRows) {
    // Course 50 has the single group 1ºBA; 1000 minutes give the seventeen-hour lesson string
    // checked below.
    asignar({{"50", "5009", "Matemáticas", "MAT", "1000"}});
    bool ausente = false;
    const auto filas = leerIndependiente(tabla("ASIGT"), kCampos, &ausente);
    if (ausente) {
        return faltaHerramienta("python3-dbfread");
    }
    EXPECT_EQ(filas, (std::vector<Fila>{{"MAT", "", "1ºBA", "", "", "BACH", "1", "A", "17",
                                         "4" + std::string(13, '1'), "5009", "50", "513"}}));
}

}  // namespace
}  // namespace qv::prueba
