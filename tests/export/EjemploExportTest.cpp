// The sample document data/ejemplo.xml exported by quorvane-cli into a temporary Wine prefix,
// then read back with our engine and with the independent readers.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "PasosFixture.h"
#include "export/ExportSteps.h"
#include "platform/Text.h"
#include "support/ContenidoDeArchivo.h"
#include "support/Herramientas.h"
#include "support/Proceso.h"
#include "xml/XmlDocument.h"

namespace qv::prueba {
namespace {

namespace fs = std::filesystem;

// The export runs once for the whole suite, as a child process, and every test reads the tables it
// left in the prefix's VTEMP folder.
class EjemploExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_prefijo = std::make_unique<CarpetaTemporal>();
        fs::create_directories(vtemp());
        // '--plantilla 1' chooses the template school day on the command line; standard output and
        // errors come back as one text, kept for the failure message.
        const Salida s =
            ejecutar({.argumentos = {TM_BIN_DIR "/quorvane-cli", "exportar",
                                     TM_SOURCE_DIR "/data/ejemplo.xml", "--plantilla", "1"},
                      .variables = {"WINEPREFIX=" + s_prefijo->path().string()},
                      .salidas = Salidas::Juntas});
        // The outcome is only stored here; SetUp checks it in each test, so a failed export fails
        // every test with the tool's output rather than aborting the suite setup.
        s_salida = s.salida;
        s_estado = s.estado;
    }
    // Releases the prefix once the last test of the suite has run.
    static void TearDownTestSuite() { s_prefijo.reset(); }

    static fs::path vtemp() { return s_prefijo->path() / "drive_c" / "VTEMP"; }
    static fs::path tabla(const std::string& nombre) { return vtemp() / (nombre + ".DBF"); }

    void SetUp() override { ASSERT_EQ(s_estado, 0) << s_salida; }

    static std::unique_ptr<CarpetaTemporal> s_prefijo;
    static std::string s_salida;
    static int s_estado;
};

std::unique_ptr<CarpetaTemporal> EjemploExportTest::s_prefijo;
std::string EjemploExportTest::s_salida;
// Starts at -1, not 0, so no test can pass if the suite setup never recorded an exit status.
int EjemploExportTest::s_estado = -1;

// Rows expected from the sample: 29 distinct subjects and 6 activities; one subject row per
// subject record; every subject record has a name in ASIGNOMT, so ASIGT holds one row per
// group of its course (8 subjects x 9 ESO groups + 17 subjects of one-group courses).
const std::map<std::string, std::size_t> kFilas = {
    {"ASIGNOMT", 35}, {"ASIGNOMT2", 49}, {"PROFT", 16}, {"AULAT", 14},
    {"CURSOST", 7},   {"GRUPOST", 12},   {"ASIGT", 89}};

TEST_F(EjemploExportTest, EveryTableHoldsTheSamplesRows) {
    for (const auto& [nombre, filas] : kFilas) {
        SCOPED_TRACE(nombre);
        ASSERT_TRUE(fs::exists(tabla(nombre)));
        // An empty field list still yields one row per record, so the size is the row count.
        EXPECT_EQ(leerTabla(tabla(nombre), {}).size(), filas);
    }
}

TEST_F(EjemploExportTest, CodesAndLevelsOfTheSample) {
    // Only slices are checked: the first four teachers and rooms 5 to 8, where the sample's codes
    // are shortened and numbered.
    const auto profesores = columna(leerTabla(tabla("PROFT"), {"ABREV"}), 0);
    EXPECT_EQ(std::vector<std::string>(profesores.begin(), profesores.begin() + 4),
              (std::vector<std::string>{"GLJ", "GLJ1", "JGL", "MART"}));
    const auto aulas = columna(leerTabla(tabla("AULAT"), {"ABREV"}), 0);
    EXPECT_EQ(std::vector<std::string>(aulas.begin() + 5, aulas.begin() + 9),
              (std::vector<std::string>{"LAB", "LA1", "Gimn", "Aula"}));
    const auto grupos = leerTabla(tabla("GRUPOST"), {"ABREV", "NIVEL", "DESCRIP"});
    // DESCRIP is the unit's name in parentheses and then a description, cut at 40 characters: '(1º
    // ESO A) ' is 11 characters and 'Educación Secundaria Obligato' 29.
    EXPECT_EQ(grupos.at(0), (Fila{"1ºES", "ESO", "(1º ESO A) Educación Secundaria Obligato"}));
    EXPECT_EQ(grupos.at(2).at(0), "1ºE2");
    EXPECT_EQ(grupos.at(11), (Fila{"1ºSM", "CFGM", "(1º SMR) Sistemas Microinformáticos y Re"}));
    const auto cursos = leerTabla(tabla("CURSOST"), {"NIVEL", "CLAVE"});
    for (const Fila& c : cursos) {
        // 'Niv' is the level written for a course missing from NIVELCAN.DBF, so any 'Niv' means
        // the level table and the sample disagree.
        EXPECT_NE(c.at(0), "Niv") << "course " << c.at(1) << " is not in NIVELCAN.DBF";
    }
}

TEST_F(EjemploExportTest, IndependentReadersReadTheTables) {
    // Without the tool the test ends through faltaHerramienta instead of failing.
    if (!enElPath("dbf_dump")) {
        return faltaHerramienta("Perl XBase (dbf_dump)");
    }
    bool ausente = false;
    for (const auto& [nombre, filas] : kFilas) {
        SCOPED_TRACE(nombre);
        // leerIndependiente sets ausente when its reader is not installed, checked after its first
        // call.
        const auto leidas = leerIndependiente(tabla(nombre), {}, &ausente);
        if (ausente) {
            return faltaHerramienta("python3-dbfread");
        }
        EXPECT_EQ(leidas.size(), filas);
        if (nombre == "ASIGNOMT2") {
            continue;  // dBase 7 (a field name longer than ten characters): Perl's XBase cannot
        }
        const Salida volcado =
            ejecutar({.argumentos = {"dbf_dump", "--fs", "|", tabla(nombre).string()}});
        ASSERT_EQ(volcado.estado, 0) << volcado.errores;
        // dbf_dump prints one line per record, so counting newlines counts rows.
        std::size_t lineas = 0;
        for (char c : volcado.salida) {
            lineas += c == '\n';
        }
        EXPECT_EQ(lineas, filas);
    }
    const std::vector<std::string> campos = {"COD",         "CODLARGO", "NOMBRE", "MATERIA",
                                             "OFERTAMATRI", "CODTAREA", "ESTAREA"};
    // ASIGNOMT2, which dbf_dump is not run on, is compared field for field between the second
    // reader and our engine.
    EXPECT_EQ(leerIndependiente(tabla("ASIGNOMT2"), campos, &ausente),
              leerTabla(tabla("ASIGNOMT2"), campos));
    // dbf_dump prints the raw Windows-1252 bytes.
    const std::string grupos =
        ejecutar({.argumentos = {"dbf_dump", "--fs", "|", "--fields", "ABREV,DESCRIP",
                                 tabla("GRUPOST").string()}})
            .salida;
    // Only the first record's line is compared, after its Windows-1252 bytes are converted to
    // UTF-8.
    EXPECT_EQ(ansiToUtf8(grupos.substr(0, grupos.find('\n'))),
              "1ºES|(1º ESO A) Educación Secundaria Obligato");
}

// The sample is well-formed for xmllint and really encoded as its declaration says.
TEST(Ejemplo, IsWellFormedLatin1) {
    if (!enElPath("xmllint")) {
        return faltaHerramienta("xmllint");
    }
    const Salida xmllint =
        ejecutar({.argumentos = {"xmllint", "--noout", TM_SOURCE_DIR "/data/ejemplo.xml"}});
    EXPECT_EQ(xmllint.estado, 0) << xmllint.errores;
    const std::string bytes = leerArchivo(TM_SOURCE_DIR "/data/ejemplo.xml");
    // The declaration must open the file at byte 0, with a comment right after it.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!--", 0), 0u);
    // º must appear as the single Latin-1 byte 0xBA; neither its two-byte UTF-8 form nor any 0xC3
    // lead byte of UTF-8 accented letters may appear.
    EXPECT_NE(bytes.find("1\xBA ESO"), std::string::npos);
    EXPECT_EQ(bytes.find("\xC2\xBA"), std::string::npos);
    EXPECT_EQ(bytes.find("\xC3"), std::string::npos);
}

// The six steps twice over the sample in one session, as two exports in one program run: the
// second gives the same tables as the first.
class EjemploDosVecesTest : public PasoTest {};

TEST_F(EjemploDosVecesTest, ASecondExportGivesTheSameTables) {
    // The program folder needs the level table before any step runs.
    fs::copy_file(fs::path(TM_BIN_DIR) / "NIVELCAN.DBF", m_programa.path() / "NIVELCAN.DBF");
    const std::map<std::string, std::vector<std::string>> campos = {
        {"ASIGNOMT", {"COD", "CODLARGO", "NOMBRE", "CODTAREA", "ESTAREA"}},
        {"ASIGNOMT2", {"COD", "CODLARGO", "NOMBRE", "MATERIA", "OFERTAMATRI", "ESTAREA"}},
        {"PROFT", {"ABREV", "NOMBRE", "DEPART", "X_EMPLEADO", "F_TOMAPOS"}},
        {"AULAT", {"ABREV", "NOMBRE"}},
        {"CURSOST", {"NIVEL", "CURSO", "CLAVE", "ESTUD"}},
        {"GRUPOST", {"ABREV", "NIVEL", "CURSO", "GRUPO", "CLAVE", "CLAVECURSO", "DESCRIP"}},
        {"ASIGT", {"CASIG", "CGRUP", "NIVEL", "HORAS", "SESIONES", "CLAVE", "CLAVECURSO"}}};
    std::map<std::string, std::vector<Fila>> primera;
    for (int vez = 0; vez < 2; ++vez) {
        // A fresh document is loaded each round while the session and m_nuevas stay the same, as
        // in two exports in one program run.
        m_session.DocumentoXML = std::make_unique<XmlDocument>();
        m_session.DocumentoXML->load(TM_SOURCE_DIR "/data/ejemplo.xml");
        TraspasarMaterias(m_session, m_nuevas);
        TraspasarActividades(m_session, m_nuevas);
        TraspasarProfesores(m_session, m_nuevas);
        TraspasarAulas(m_session, m_nuevas);
        TraspasarCursosYGrupos(m_session, m_nuevas);
        TraspasarAsignaciones(m_session, m_nuevas);
        for (const auto& [nombre, lista] : campos) {
            SCOPED_TRACE(nombre);
            const auto filas = leer(nombre, lista);
            // Both rounds must also give the row counts the stand-alone export gives.
            EXPECT_EQ(filas.size(), kFilas.at(nombre));
            if (vez == 0) {
                primera[nombre] = filas;
            } else {
                EXPECT_EQ(filas, primera[nombre]);
            }
        }
    }
}

}  // namespace
}  // namespace qv::prueba
