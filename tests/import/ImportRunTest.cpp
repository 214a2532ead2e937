// The import run through a fake port: every way it ends, what it leaves behind, and the
// document it writes.
#include <gtest/gtest.h>

#include <regex>

#include "Fixtures.h"
#include "dbase/Table.h"
#include "formats/ExchangeDocument.h"
#include "formats/WorkTables.h"
#include "import/ImportRun.h"
#include "import/ProfesoresCompletos.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"
#include "run/Session.h"
#include "support/Proceso.h"
#include "support/PuertoGrabador.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using prueba::Fila;

// Compared byte for byte with what the port shows when a teacher is still incomplete after the
// dialog, so the "\n\r" pairs and the wording must stay exactly as they are.
const char* const kMensajeProfesores =
    "¡Atención! Sigue habiendo algún Profesor sin todos los DATOS.\n\r"
    "Este proceso se dentendrá y deberá volver a ejecutar\n\r"
    "la Importación, para poder corregir la incidencia";

// A minimal exchange document with an ISO-8859-1 declaration, a comment that holds a non-ASCII
// byte, and two top-level grupo_datos. CompletaYEscribeElDocumento expects the declaration and the
// comment in the output, and expects this input to be left byte-identical.
const char* const kDocumento =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<!-- exportado por la secretar\xED"
    "a -->\n"
    "<SERVICIO modulo=\"HORARIOS\" tipo=\"E\">\n"
    "  <BLOQUE_DATOS>\n"
    "    <grupo_datos seq=\"ANNO_ACADEMICO\"><dato nombre_dato=\"C_ANNO\">2009/2010</dato>"
    "</grupo_datos>\n"
    "    <grupo_datos seq=\"MATERIAS\"><grupo_datos><dato>x</dato><dato>y</dato></grupo_datos>"
    "</grupo_datos>\n"
    "  </BLOQUE_DATOS>\n"
    "</SERVICIO>\n";

// Keeps the work tables in one temporary folder and the chosen document in another, under a folder
// name with a space. The recording port stands in for dialogs, messages, cursor and window, and
// counts what the run asked of it.
class Importacion : public ::testing::Test {
protected:
    // Tables are first created empty, then PERIODOS, PROFT and DIASHORAST are filled. ASIGT and
    // GRUPOST stay empty, so the only lesson's group is found in neither of them.
    void SetUp() override {
        prueba::crearTablasVacias(carpeta());
        // FECINI here is the value the output carries at position 6 of ACTIVIDAD_1.
        prueba::crearTabla(
            carpeta(), tablas::PERIODOS,
            {{{"CJORNADA", "1"}, {"FECINI", "01/09/2009"}, {"FECFIN", "30/06/2010"}}});
        prueba::crearTabla(carpeta(), tablas::PROFT,
                           {{{"ABREV", "ANA"},
                             {"NOMBRE", "\xC1lvarez, Ana"},
                             {"X_EMPLEADO", "1001"},
                             {"F_TOMAPOS", "01/09/2004"}},
                            {{"ABREV", "LUI"},
                             {"NOMBRE", "Luna, Luis"},
                             {"X_EMPLEADO", "1002"},
                             {"F_TOMAPOS", "02/09/2004"}}});
        // The single slot: CODDIHO 201 comes back as X_TRAMO. The 480 checked later matches 08:00
        // counted in minutes (8 × 60 + 0).
        prueba::crearTabla(carpeta(), tablas::DIASHORAST,
                           {{{"DIHO", "11"},
                             {"CODDIHO", "201"},
                             {"DIA", "1"},
                             {"HORADESDE", "08:00"},
                             {"HORAHASTA", "08:55"}}});
        // One lesson for ANA at day 1, hour 1. It gives the output exactly one ACTIVIDAD_1.
        prueba::escribirSoluc(carpeta() / "SOLUC.DBF", {{"ANA", 1, 1, "MAT", "1A", "", "A1"}});
        fs::create_directories(m_documentos);
        prueba::escribirArchivo(m_elegido, kDocumento);
        // The path the fake file dialog returns; reset() stands for a cancelled or empty choice.
        m_port.archivo = m_elegido;
    }

    const fs::path& carpeta() const { return m_carpeta.path(); }
    // The run names its output "ResultadoVelkor" plus the chosen document's name, in the
    // document's own folder.
    fs::path salida() const { return m_documentos / "ResultadoVelkorhorario.xml"; }

    // FILA is the record number in creation order: 1 is ANA and 2 is LUI. Posting writes to
    // PROFT.DBF on disk, so a run that has the table open sees the change.
    void ponerProfesor(int fila, const std::string& xEmpleado, const std::string& fTomapos) {
        Table proft(carpeta(), "PROFT.DBF");
        proft.open(OpenMode::Shared);
        proft.setRecNo(fila);
        proft.edit();
        proft.setString("X_EMPLEADO", xEmpleado);
        proft.setString("F_TOMAPOS", fTomapos);
        proft.post();
    }

    // What every run leaves, whichever way it ended.
    void comprobarQueLoDejaTodoCerrado() {
        // Every table the run opens. A lock still held on any of them after success, a stop or an
        // exception fails here.
        for (const char* tabla :
             {"SOLUC.DBF", "GRUPOST.DBF", "CURSOST.DBF", "PROFT.DBF", "AULAT.DBF", "ASIGNOMT.DBF",
              "ASIGNOMT2.DBF", "DIASHORAST.DBF", "ASIGT.DBF"}) {
            EXPECT_FALSE(isFileLocked(findFile(carpeta(), tabla))) << tabla;
        }
        // The wait cursor must be back to normal however the run ended.
        EXPECT_FALSE(m_port.cursorDeEspera());
    }

    prueba::CarpetaTemporal m_carpeta;
    // A second temporary folder keeps the document and its output outside the work folder.
    prueba::CarpetaTemporal m_otra;
    fs::path m_documentos = m_otra.path() / "Mis datos";
    fs::path m_elegido = m_documentos / "horario.xml";
    Session m_session{m_carpeta.path(), m_carpeta.path()};
    prueba::PuertoGrabador m_port;
};

// With no file chosen, the run only shows a message: ResultadoTraspaso stays 0, nothing closes and
// no cursor is set.
TEST_F(Importacion, SinArchivo) {
    m_port.archivo.reset();
    BImportarClick(m_session, m_port);
    EXPECT_EQ(m_port.mensajes, std::vector<std::string>{"No existe archivo"});
    EXPECT_EQ(m_session.ResultadoTraspaso, 0);
    EXPECT_EQ(m_port.cierres, 0);
    EXPECT_TRUE(m_port.cursores.empty());

    // Embedded: -1 and the window closes.
    m_session.ModoIntegrado = 2;
    m_port.archivo = m_documentos / "no-esta.xml";
    BImportarClick(m_session, m_port);
    EXPECT_EQ(m_port.mensajes.size(), 2u);
    EXPECT_EQ(m_session.ResultadoTraspaso, -1);
    EXPECT_EQ(m_port.cierres, 1);
    EXPECT_EQ(m_session.ArchivoXML, m_documentos / "no-esta.xml");
}

// The normal ending: one message, result 1, no teacher dialog, and the window stays open outside
// embedded mode.
TEST_F(Importacion, CompletaYEscribeElDocumento) {
    BImportarClick(m_session, m_port);
    EXPECT_EQ(m_port.mensajes, std::vector<std::string>{"Proceso finalizado"});
    EXPECT_EQ(m_session.ResultadoTraspaso, 1);
    EXPECT_EQ(m_port.cierres, 0);
    EXPECT_EQ(m_port.dialogosProfesores, 0);
    comprobarQueLoDejaTodoCerrado();
    EXPECT_EQ(prueba::leerArchivo(m_elegido), kDocumento);

    ASSERT_TRUE(fs::exists(salida()));
    // xmllint checks that the output is well-formed independently of the project's own XML code.
    EXPECT_EQ(prueba::ejecutar({.argumentos = {"xmllint", "--noout", salida().string()}}).estado,
              0);

    const std::string bytes = prueba::leerArchivo(salida());
    // rfind with position 0 tests only for a prefix: the declaration must be the first bytes.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u) << bytes;
    EXPECT_NE(bytes.find("<!-- exportado por la secretar\xED"
                         "a -->"),
              std::string::npos);
    // Written in that encoding: "Álvarez" never appears, but a Latin-1 byte does in the comment.
    EXPECT_EQ(bytes.find("\xC3"), std::string::npos);

    XmlDocument doc;
    doc.load(salida());
    const XmlNode raiz = doc.documentElement();
    EXPECT_EQ(raiz.name(), "SERVICIO");
    EXPECT_EQ(raiz.attribute("modulo"), "HORARIOS");
    // The input's tipo "E" becomes "I" in the output, and autor and fecha are added. The fecha
    // hour may have one or two digits.
    EXPECT_EQ(raiz.attribute("tipo"), "I");
    EXPECT_EQ(raiz.attribute("autor"), "HORARIOS");
    EXPECT_TRUE(std::regex_match(raiz.attribute("fecha"),
                                 std::regex(R"(\d\d/\d\d/\d{4} \d{1,2}:\d\d:\d\d)")));
    // Checks the attribute order in the raw bytes, which a parsed check cannot see.
    EXPECT_NE(bytes.find("<SERVICIO modulo=\"HORARIOS\" tipo=\"I\" autor=\"HORARIOS\" fecha="),
              std::string::npos);
    EXPECT_EQ(doc.selectNodes("/SERVICIO/BLOQUE_DATOS/grupo_datos").length(), 2);
    // The input's C_ANNO "2009/2010" comes out as "2009".
    EXPECT_EQ(
        doc.selectSingleNode("/SERVICIO/BLOQUE_DATOS/grupo_datos[1][@seq='ANNO_ACADEMICO']/dato"
                             "[@nombre_dato='C_ANNO']")
            .text(),
        "2009");
    // The first activity of the first teacher's regular schedule, built from the one SOLUC lesson.
    const XmlNode act = doc.selectSingleNode(
        "//grupo_datos[@seq='HORARIO_REGULAR_PROFESOR_1']/grupo_datos[@seq='ACTIVIDAD_1']");
    ASSERT_TRUE(act);
    EXPECT_EQ(prueba::datosDe(act).at(1), (std::pair<std::string, std::string>{"X_TRAMO", "201"}));
    EXPECT_EQ(prueba::datosDe(act).at(6).second, "01/09/2009");
    EXPECT_EQ(prueba::datosDe(act).at(8).second, "480");

    // A second run replaces the first output.
    prueba::escribirSoluc(carpeta() / "SOLUC.DBF", {});
    // With SOLUC now empty and no new choice, the run reuses the session's earlier file. Its
    // output replaces the first one, so no ACTIVIDAD_1 remains.
    m_port.archivo.reset();  // the dialog cancelled: the earlier choice is used
    BImportarClick(m_session, m_port);
    EXPECT_EQ(m_port.mensajes.size(), 2u);
    XmlDocument segunda;
    segunda.load(salida());
    EXPECT_FALSE(segunda.selectSingleNode("//grupo_datos[@seq='ACTIVIDAD_1']"));
}

// A first grupo_datos holding bare text "07" is taken as the year as it stands. An input without a
// declaration gives an output without one.
TEST_F(Importacion, AnnoAcademicoCorto) {
    prueba::escribirArchivo(m_elegido,
                            "<SERVICIO><BLOQUE_DATOS><grupo_datos>07</grupo_datos>"
                            "</BLOQUE_DATOS></SERVICIO>");
    BImportarClick(m_session, m_port);
    XmlDocument doc;
    doc.load(salida());
    EXPECT_EQ(doc.selectSingleNode("//dato[@nombre_dato='C_ANNO']").text(), "07");
    EXPECT_EQ(prueba::leerArchivo(salida()).rfind("<?xml", 0), std::string::npos);
}

// Embedded mode closes the window after a successful run as well.
TEST_F(Importacion, IntegradoCierraAlTerminar) {
    m_session.ModoIntegrado = 2;
    BImportarClick(m_session, m_port);
    EXPECT_EQ(m_session.ResultadoTraspaso, 1);
    EXPECT_EQ(m_port.cierres, 1);
}

// Ana's lesson finds its group in neither ASIGT nor GRUPOST: the report tells, with the result
// written, before the last message; a run that stops tells nothing.
TEST_F(Importacion, InformeAntesDelMensajeFinal) {
    // The report must come in both modes. The callback snapshots the port when the report is made.
    // The 99 starting values fail the checks if the callback never ran.
    for (const bool integrado : {false, true}) {
        SCOPED_TRACE(integrado ? "integrado" : "independiente");
        prueba::PuertoGrabador port;
        port.archivo = m_elegido;
        std::size_t mensajesAntes = 99;
        int cierresAntes = 99;
        bool escrito = false;
        port.alInformar = [&] {
            mensajesAntes = port.mensajes.size();
            cierresAntes = port.cierres;
            escrito = fs::exists(salida());
        };
        m_session.ModoIntegrado = integrado ? 2 : 0;
        BImportarClick(m_session, port);
        EXPECT_EQ(
            port.informes,
            std::vector<std::string>{
                "profesores con actividades incompletas en el resultado (1 caso): el sistema de "
                "gestión las recibirá con datos vacíos.\n"
                "  - Álvarez, Ana (empleado 1001): 1 sin materia, 1 sin unidad, 1 sin "
                "curso\n"});
        // At report time no message has been shown, the window is still open and the output
        // already exists.
        EXPECT_EQ(mensajesAntes, 0u);
        EXPECT_EQ(cierresAntes, 0);
        EXPECT_TRUE(escrito);
        EXPECT_EQ(port.mensajes, std::vector<std::string>{"Proceso finalizado"});
    }
    // Without PERIODOS the run stops before the report, so nothing is reported.
    fs::remove(carpeta() / "PERIODOS.DBF");
    prueba::PuertoGrabador sinPeriodos;
    sinPeriodos.archivo = m_elegido;
    BImportarClick(m_session, sinPeriodos);
    EXPECT_TRUE(sinPeriodos.informes.empty());
}

// A missing PERIODOS.DBF stops the run with its own message before any output is written, and all
// tables are released.
TEST_F(Importacion, SinPeriodos) {
    fs::remove(carpeta() / "PERIODOS.DBF");
    BImportarClick(m_session, m_port);
    EXPECT_EQ(m_port.mensajes,
              std::vector<std::string>{
                  "ATENCIÓN - PERIODOS.DBF No encontrado - Importe de nuevo XML de ONDIVIA."});
    EXPECT_EQ(m_session.ResultadoTraspaso, 0);
    EXPECT_EQ(m_port.cierres, 0);
    EXPECT_FALSE(fs::exists(salida()));
    comprobarQueLoDejaTodoCerrado();
}

TEST_F(Importacion, ProfesoresIncompletosTrasElDialogo) {
    // X_EMPLEADO of only blanks counts as missing, so LUI is incomplete.
    ponerProfesor(2, "   ", "02/09/2004");
    m_session.ModoIntegrado = 0;
    // The dialog is shown once, with the wait cursor on. The teacher is still incomplete
    // afterwards, so the run stops: it shows the message, closes even in mode 0 and writes
    // nothing.
    BImportarClick(m_session, m_port);
    EXPECT_EQ(m_port.dialogosProfesores, 1);
    EXPECT_TRUE(m_port.cursorDuranteDialogo);
    EXPECT_EQ(m_port.mensajes, std::vector<std::string>{kMensajeProfesores});
    EXPECT_EQ(m_port.cierres, 1);
    EXPECT_EQ(m_session.ResultadoTraspaso, 0);
    EXPECT_FALSE(fs::exists(salida()));
    comprobarQueLoDejaTodoCerrado();
}

TEST_F(Importacion, ElDialogoCompletaLosProfesores) {
    ponerProfesor(1, "1001", "");
    // The dialog callback fills the missing date. The run then checks again and goes on with the
    // new value.
    m_port.alCompletarProfesores = [this] { ponerProfesor(1, "1001", "15/09/2005"); };
    BImportarClick(m_session, m_port);
    EXPECT_EQ(m_port.dialogosProfesores, 1);
    EXPECT_EQ(m_port.mensajes, std::vector<std::string>{"Proceso finalizado"});
    XmlDocument doc;
    doc.load(salida());
    // The run's own open PROFT sees what the dialog posted.
    EXPECT_EQ(doc.selectSingleNode("//grupo_datos[@seq='HORARIO_REGULAR_PROFESOR_1']"
                                   "/dato[@nombre_dato='F_TOMAPOS']")
                  .text(),
              "15/09/2005");
}

TEST_F(Importacion, ListaDeProfesoresIncompletos) {
    EXPECT_TRUE(ProfesoresCompletos(carpeta()));
    EXPECT_TRUE(profesoresIncompletos(carpeta()).empty());
    // Blanks and a tab count as empty, as does an empty F_TOMAPOS. The list keeps PROFT's record
    // order.
    ponerProfesor(1, " \t ", "01/09/2004");
    ponerProfesor(2, "1002", "");
    EXPECT_FALSE(ProfesoresCompletos(carpeta()));
    const auto lista = profesoresIncompletos(carpeta());
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].abrev, "ANA");
    EXPECT_EQ(lista[0].nombre, "\xC1lvarez, Ana");
    EXPECT_EQ(lista[1].abrev, "LUI");
}

// One badly formed input for DocumentosQueNoSonDeIntercambio and the error text expected from it.
struct CasoDocumentoMalo {
    const char* nombre;
    const char* bytes;
    // With nullptr, only the prefix up to "Error en la línea " is compared, since the rest comes
    // from the parser.
    const char* motivo;  // what follows the file's name in quotes; nullptr: the XML library's own
};

// Worded as the export words them: one text for a bad document, whichever run reads it.
TEST_F(Importacion, DocumentosQueNoSonDeIntercambio) {
    const CasoDocumentoMalo casos[] = {
        {"no XML", "esto no es XML <", nullptr},
        {"sin cerrar", "<SERVICIO><BLOQUE_DATOS><x>1</x></BLOQUE_DATOS>", nullptr},
        {"sin bloque", "<SERVICIO><OTRO><x>1</x></OTRO></SERVICIO>",
         "' no es un documento de intercambio: no contiene /SERVICIO/BLOQUE_DATOS"},
        {"bloque vacío", "<SERVICIO><BLOQUE_DATOS/></SERVICIO>",
         "' no es un documento de intercambio: su BLOQUE_DATOS está vacío"},
        // White space is no node: an academic year of blanks would be made up.
        {"bloque con blancos", "<SERVICIO><BLOQUE_DATOS>\n   \t </BLOQUE_DATOS></SERVICIO>",
         "' no es un documento de intercambio: su BLOQUE_DATOS está vacío"},
    };
    // A previous output that every bad document must leave untouched.
    prueba::escribirArchivo(salida(), "anterior");
    const std::string inicio = "El archivo '" + m_elegido.string();
    for (const CasoDocumentoMalo& c : casos) {
        SCOPED_TRACE(c.nombre);
        prueba::escribirArchivo(m_elegido, c.bytes);
        try {
            // A bad document escapes BImportarClick as an exception, not as a port message.
            BImportarClick(m_session, m_port);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            if (c.motivo) {
                EXPECT_EQ(std::string(e.what()), inicio + c.motivo);
            } else {
                // Parser failures must arrive as XmlError, the subtype of Error, carrying the
                // line.
                EXPECT_NE(dynamic_cast<const XmlError*>(&e), nullptr) << e.what();
                EXPECT_EQ(std::string(e.what()).rfind(
                              inicio + "' no es un documento XML válido: Error en la línea ", 0),
                          0u)
                    << e.what();
            }
        }
        // After the exception: no message, result still 0, both files unchanged and no table left
        // locked.
        EXPECT_TRUE(m_port.mensajes.empty());
        EXPECT_EQ(m_session.ResultadoTraspaso, 0);
        EXPECT_EQ(prueba::leerArchivo(m_elegido), c.bytes);
        EXPECT_EQ(prueba::leerArchivo(salida()), "anterior");
        comprobarQueLoDejaTodoCerrado();
    }
}

TEST_F(Importacion, UnErrorEnElCuerpoNoGuardaNada) {
    // An hour written "8:5" makes the body's conversion fail, with ':5' quoted in the error text.
    prueba::crearTabla(carpeta(), tablas::DIASHORAST,
                       {{{"DIHO", "11"}, {"HORADESDE", "8:5"}, {"HORAHASTA", "09:00"}}});
    prueba::escribirArchivo(salida(), "anterior");
    // The ConversionError escapes the run, so the previous output must survive unchanged.
    try {
        BImportarClick(m_session, m_port);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "':5' no es un valor entero válido");
    }
    EXPECT_TRUE(m_port.mensajes.empty());
    EXPECT_EQ(m_session.ResultadoTraspaso, 0);
    EXPECT_EQ(prueba::leerArchivo(salida()), "anterior");
    comprobarQueLoDejaTodoCerrado();
}

TEST_F(Importacion, UnaTablaQueFaltaCierraLasAbiertas) {
    // With ASIGT missing, the open fails with TableError. The tables opened before it must still
    // be closed, and no output is created.
    fs::remove(carpeta() / "ASIGT.DBF");
    EXPECT_THROW(BImportarClick(m_session, m_port), TableError);
    comprobarQueLoDejaTodoCerrado();
    EXPECT_FALSE(fs::exists(salida()));
}

}  // namespace
}  // namespace qv
