/*
 * Checks TraspasarProfesores, the step that turns EMPLEADOS records into rows of the PROFT table.
 * Each test loads source records with cargar, runs the step on the fixture's m_session and
 * m_nuevas, then reads PROFT back through leer and columna, a direct TableReader or an outside DBF
 * reader. The cases cover which record item fills which column, how abbreviations are derived and
 * kept distinct, how the name is built from trimmed parts, and that a later run replaces the
 * table.
 */
#include <gtest/gtest.h>

#include "PasosFixture.h"
#include "dbase/TableReader.h"
#include "export/ExportSteps.h"
#include "support/Herramientas.h"

namespace qv::prueba {
namespace {

// PROFT columns, in the order the expected rows below list their values.
const std::vector<std::string> kCampos = {"ABREV", "NOMBRE",     "DEPART",
                                          "DNI",   "X_EMPLEADO", "F_TOMAPOS"};

class TraspasarProfesoresTest : public PasoTest {
protected:
    // Loads the given records as EMPLEADOS, runs the step and returns the ABREV column in table
    // row order.
    std::vector<std::string> abreviaturas(const std::vector<Fila>& empleados) {
        cargar({{"EMPLEADOS", empleados}});
        TraspasarProfesores(m_session, m_nuevas);
        return columna(leer("PROFT", {"ABREV"}), 0);
    }
};

// Seven items, mapped as RowFromTheStaffRecord shows: staff number, start date, department, first
// surname, second surname, given name and chosen abbreviation.
Fila empleado(const std::string& abrev, const std::string& apellido1 = "Gómez",
              const std::string& apellido2 = "Luna", const std::string& nombre = "Julia") {
    return {"100", "01/09/2010", "Matemáticas", apellido1, apellido2, nombre, abrev};
}

// The padded number becomes X_EMPLEADO "100231". The department and name parts are trimmed. The
// blank abbreviation yields the initials G, L, J, and DNI stays empty.
TEST_F(TraspasarProfesoresTest, RowFromTheStaffRecord) {
    cargar({{"EMPLEADOS",
             {{" 100231 ", "01/09/2009", " Lengua Castellana y Literatura ", "García ", "López",
               "Juana ", ""}}}});
    TraspasarProfesores(m_session, m_nuevas);
    EXPECT_EQ(leer("PROFT", kCampos),
              (std::vector<Fila>{{"GLJ", "García López, Juana", "Lengua Castellana y Literatura",
                                  "", "100231", "01/09/2009"}}));
}

TEST_F(TraspasarProfesoresTest, AbbreviationSequences) {
    struct Caso {
        const char* nombre;
        std::vector<Fila> empleados;
        std::vector<std::string> esperadas;
    };
    // All eleven records have a blank abbreviation and derive JGL, so the second one onward gets
    // the suffixes 1 to 10.
    std::vector<Fila> jgl;
    for (int i = 0; i < 11; ++i) {
        jgl.push_back(empleado("", "Jiménez", "Gil", "Luis"));
    }
    // Abbreviations are compared ignoring case, accented letters included. Distinctness is checked
    // on the full text before it is cut to four characters, so MARTA and MARTO both end as MART.
    // Initials take each part's first character as read, even a space.
    const std::vector<Caso> casos = {
        // The eleventh 'JGL10' is held as 'JGL1', like the second.
        {"same initials",
         jgl,
         {"JGL", "JGL1", "JGL2", "JGL3", "JGL4", "JGL5", "JGL6", "JGL7", "JGL8", "JGL9", "JGL1"}},
        {"case ignored", {empleado("ab"), empleado("AB")}, {"ab", "AB1"}},
        {"accented letters fold too", {empleado("Ñú"), empleado("ñÚ")}, {"Ñú", "ñÚ1"}},
        {"checked before the cut", {empleado("MARTA"), empleado("MARTO")}, {"MART", "MART"}},
        {"blank item 6 takes the initials", {empleado("   "), empleado("")}, {"GLJ", "GLJ1"}},
        {"blank second surname", {empleado("", "Sánchez", "", "Ana")}, {"SA"}},
        {"untrimmed first characters", {empleado("", " Sánchez", "Ruiz", "Ana")}, {" RA"}},
        {"chosen then initials", {empleado("GLJ"), empleado("")}, {"GLJ", "GLJ1"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(abreviaturas(c.empleados), c.esperadas);
    }
}

TEST_F(TraspasarProfesoresTest, NameOfTrimmedParts) {
    // A blank second surname still leaves its separating space, giving "Sánchez , Ana". Padded
    // parts are trimmed before joining, giving "Sánchez Ruiz, Ana".
    cargar({{"EMPLEADOS",
             {empleado("", "Sánchez", "", "Ana"),
              empleado("", " Sánchez", " Ruiz ", " Ana"),
              {"1"},
              {"1", "2"}}}});
    TraspasarProfesores(m_session, m_nuevas);
    // The record with one item is skipped; the one with two reads the rest as empty.
    EXPECT_EQ(columna(leer("PROFT", {"NOMBRE"}), 0),
              (std::vector<std::string>{"Sánchez , Ana", "Sánchez Ruiz, Ana", " ,"}));
    // The file is opened directly because leer shows DNI as empty text, and this checks that it is
    // stored as null. ASSERT_GT keeps the loop from passing on an empty table.
    const TableReader t(m_trabajo.path(), "PROFT.DBF", OpenMode::Shared);
    ASSERT_GT(t.rowCount(), 0);
    for (int fila = 0; fila < t.rowCount(); ++fila) {
        EXPECT_TRUE(t.isNull(fila, "DNI"));
    }
}

// After the second run only CCC is left, so an earlier PROFT is replaced rather than appended to.
// A run with nothing loaded leaves no rows.
TEST_F(TraspasarProfesoresTest, ReplacesTheTableOfAnEarlierExport) {
    cargar({{"EMPLEADOS", {empleado("AAA"), empleado("BBB")}}});
    TraspasarProfesores(m_session, m_nuevas);
    cargar({{"EMPLEADOS", {empleado("CCC")}}});
    TraspasarProfesores(m_session, m_nuevas);
    EXPECT_EQ(columna(leer("PROFT", {"ABREV"}), 0), (std::vector<std::string>{"CCC"}));
    cargar({});
    TraspasarProfesores(m_session, m_nuevas);
    EXPECT_TRUE(leer("PROFT", {"ABREV"}).empty());
}

TEST_F(TraspasarProfesoresTest, IndependentReaderSeesTheSameRows) {
    cargar({{"EMPLEADOS",
             {empleado(""),
              empleado(""),
              {"100281", "01/09/2018", "Educación Física", "Sánchez", "", "Ana", ""}}}});
    TraspasarProfesores(m_session, m_nuevas);
    bool ausente = false;
    // AUSENTE reports that the outside reader is not installed. The test then records the missing
    // tool and returns instead of failing.
    const auto filas = leerIndependiente(tabla("PROFT"), kCampos, &ausente);
    if (ausente) {
        return faltaHerramienta("python3-dbfread");
    }
    EXPECT_EQ(filas, (std::vector<Fila>{
                         {"GLJ", "Gómez Luna, Julia", "Matemáticas", "", "100", "01/09/2010"},
                         {"GLJ1", "Gómez Luna, Julia", "Matemáticas", "", "100", "01/09/2010"},
                         {"SA", "Sánchez , Ana", "Educación Física", "", "100281", "01/09/2018"},
                     }));
}

}  // namespace
}  // namespace qv::prueba
