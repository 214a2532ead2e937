// Export the sample document, place lessons the way the timetabling program would (SOLUC.DBF of
// its own), import, and check every activity against the keys of the original document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <set>

#include "Fixtures.h"
#include "dbase/Table.h"
#include "dbase/TableReader.h"
#include "export/ExportRun.h"
#include "formats/ExchangeDocument.h"
#include "import/ImportRun.h"
#include "platform/Paths.h"
#include "platform/StartPlaces.h"
#include "platform/Text.h"
#include "run/Session.h"
#include "support/Proceso.h"
#include "support/PuertoGrabador.h"
#include "support/VariableDeEntorno.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using prueba::Leccion;

// The keys of one ASIGT row, kept so that each placed lesson can be checked against the assignment
// it came from.
struct Asignacion {
    std::string casig, cgrup, clave, clavecurso, ctarea;
};
// One DIASHORAST slot: day, hour and its code.
struct Hueco {
    int dia, hora;
    std::string coddiho;
};

// Every value of one field, in file order. Callers pair two such columns by position, so the order
// matters.
std::vector<std::string> columna(const fs::path& carpeta, const char* tabla, const char* campo) {
    std::vector<std::string> valores;
    Table t(carpeta, tabla);
    t.open(OpenMode::Shared);
    for (t.first(); !t.eof(); t.next()) {
        valores.push_back(t.asString(campo));
    }
    return valores;
}

// Item 0 of each record of SEQ mapped to its item N (UTF-8, trimmed).
std::map<std::string, std::string> clavesDe(const XmlDocument& doc, const char* seq, int n) {
    std::map<std::string, std::string> claves;
    // Unreadable records are skipped. On a repeated item 0, emplace keeps the first record. Values
    // go through ansiToUtf8 so they compare with the text read from the result document.
    for (const Registro& r : registrosDe(doc, seq)) {
        if (r.leible()) {
            claves.emplace(ansiToUtf8(r.valor(0)), ansiToUtf8(r.valor(n)));
        }
    }
    return claves;
}

const std::string kCli = TM_BIN_DIR "/quorvane-cli";

// Both runs through quorvane-cli, or in this process through a fake port.
enum class Via { Cli, EnProceso };

// Parameterized on Via, so the same round trip runs once through the command line and once in this
// process.
class IdaYVuelta : public ::testing::TestWithParam<Via> {
protected:
    void SetUp() override {
        fs::create_directories(m_trabajo);
        // The sample is copied into the temporary folder. The result file is then expected there,
        // next to the chosen document.
        fs::copy_file(fs::path(TM_SOURCE_DIR) / "data" / "ejemplo.xml", m_elegido);
    }

    void exportar() {
        // The command-line run must exit with status 0; on failure its output and errors are
        // printed.
        if (GetParam() == Via::Cli) {
            const prueba::Salida s = prueba::ejecutar(
                {.argumentos = {kCli, "exportar", m_elegido.string(), "--plantilla", "1"}});
            ASSERT_EQ(s.estado, 0) << s.salida << s.errores;
            return;
        }
        // The fake port supplies the file and template "1", the same as --plantilla 1. The run
        // must report only the finish message.
        Session session(m_trabajo, TM_BIN_DIR);
        prueba::PuertoGrabador port;
        port.archivo = m_elegido;
        port.plantilla = "1";
        BExportarClick(session, port);
        ASSERT_EQ(port.mensajes, std::vector<std::string>{"Proceso finalizado"});
    }

    // Lessons as a timetable would place them: every assignment once (a few left unplaced
    // with DIA 0), some with blank TAREA or AULA, and duties of the activity codes.
    std::vector<Leccion> colocarLecciones() {
        std::vector<Asignacion> asignaciones;
        {
            Table asigt(m_trabajo, "ASIGT.DBF");
            asigt.open(OpenMode::Shared);
            for (asigt.first(); !asigt.eof(); asigt.next()) {
                asignaciones.push_back({asigt.asString("CASIG"), asigt.asString("CGRUP"),
                                        asigt.asString("CLAVE"), asigt.asString("CLAVECURSO"),
                                        asigt.asString("CTAREA")});
            }
        }
        std::vector<Hueco> huecos;
        {
            Table t(m_trabajo, "DIASHORAST.DBF");
            t.open(OpenMode::Shared);
            for (t.first(); !t.eof(); t.next()) {
                huecos.push_back({std::stoi(t.asString("DIA")), std::stoi(t.asString("HORA")),
                                  t.asString("CODDIHO")});
            }
        }
        const auto profesores = columna(m_trabajo, "PROFT.DBF", "ABREV");
        const auto aulas = columna(m_trabajo, "AULAT.DBF", "ABREV");
        // These checks make sure there are enough rows for the spreading below, which indexes
        // profesores and aulas modulo their sizes.
        EXPECT_GE(asignaciones.size(), 30u);
        EXPECT_FALSE(huecos.empty());
        EXPECT_GE(profesores.size(), 2u);

        std::vector<Leccion> lecciones;
        // At most 48 lessons. The index i × size / n picks distinct assignments spread over the
        // table: with 60 assignments, i = 47 picks 47 × 60 / 48 = 58.
        const std::size_t n = std::min<std::size_t>(asignaciones.size(), 48);
        for (std::size_t i = 0; i < n; ++i) {
            const Asignacion& a = asignaciones[i * asignaciones.size() / n];
            // Slots advance by five modulo their count, so lessons fall on varied days and hours.
            const Hueco& h = huecos[(i * 5) % huecos.size()];
            // Lessons i = 4, 13, 22, 31 and 40 get day 0, which is five lessons when n is 48, the
            // count the command-line report at 506 expects. Every third lesson has no task and
            // every fourth, from the second, has no room.
            Leccion l{profesores[i % profesores.size()],
                      i % 9 == 4 ? 0 : h.dia,
                      h.hora,
                      a.casig,
                      a.cgrup,
                      i % 3 == 0 ? std::string() : a.ctarea,
                      i % 4 == 1 ? std::string() : aulas[i % aulas.size()]};
            lecciones.push_back(l);
            // m_esperado runs parallel to lecciones: entry i is the assignment that lesson i came
            // from.
            m_esperado.push_back(a);
        }
        // Duties: the activity's short code, no group, no task.
        const TableReader nomasg(m_trabajo, "ASIGNOMT.DBF", OpenMode::Shared);
        for (int fila = 0; fila < nomasg.rowCount(); ++fila) {
            // Each activity marked ESTAREA becomes one duty: its short code as subject, with no
            // group, task or room. Its expected task is CODTAREA.
            if (nomasg.asBoolean(fila, "ESTAREA")) {
                const Hueco& h = huecos[lecciones.size() % huecos.size()];
                lecciones.push_back({profesores[lecciones.size() % profesores.size()], h.dia,
                                     h.hora, nomasg.asString(fila, "COD"), "", "", ""});
                m_esperado.push_back(
                    {nomasg.asString(fila, "COD"), "", "", "", nomasg.asString(fila, "CODTAREA")});
            }
        }
        return lecciones;
    }

    void importar() {
        if (GetParam() == Via::Cli) {
            // Standard output must be exactly the day-0 warning followed by the finish message.
            const prueba::Salida s =
                prueba::ejecutar({.argumentos = {kCli, "importar", m_elegido.string()}});
            ASSERT_EQ(s.estado, 0) << s.salida << s.errores;
            // The lessons put on day 0 above (every ninth from the fifth) are the report's.
            EXPECT_EQ(
                s.salida,
                "ATENCIÓN\nfilas de SOLUC sin día, con DIA 0 (5 casos): no pasan al resultado.\n"
                "Proceso finalizado\n");
            return;
        }
        Session session(m_trabajo, TM_BIN_DIR);
        prueba::PuertoGrabador port;
        port.archivo = m_elegido;
        BImportarClick(session, port);
        ASSERT_EQ(port.mensajes, std::vector<std::string>{"Proceso finalizado"});
        // The in-process run must finish without the fake port having counted any teacher dialogs.
        EXPECT_EQ(port.dialogosProfesores, 0);
    }

    prueba::CarpetaTemporal m_carpeta;
    // Members initialize in declaration order, so WINEPREFIX is already set when m_trabajo is
    // computed from the environment. That places the work folder inside the temporary one, as
    // checked at 527.
    prueba::VariableDeEntorno m_wine{"WINEPREFIX", (m_carpeta.path() / "wine").string()};
    fs::path m_trabajo =
        startPlaces("quorvane", environmentOf(environ), executablePath()).workFolder;
    fs::path m_elegido = m_carpeta.path() / "ejemplo.xml";
    std::vector<Asignacion> m_esperado;
};

TEST_P(IdaYVuelta, CadaActividadLlevaLasClavesDelDocumento) {
    ASSERT_EQ(m_trabajo, m_carpeta.path() / "wine" / "drive_c" / "VTEMP");
    ASSERT_NO_FATAL_FAILURE(exportar());
    const std::vector<Leccion> lecciones = colocarLecciones();
    prueba::escribirSoluc(m_trabajo / "SOLUC.DBF", lecciones);
    ASSERT_NO_FATAL_FAILURE(importar());

    const fs::path salida = m_carpeta.path() / "ResultadoVelkorejemplo.xml";
    ASSERT_TRUE(fs::exists(salida));
    // xmllint --noout exits with 0 only if the result parses.
    EXPECT_EQ(prueba::ejecutar({.argumentos = {"xmllint", "--noout", salida.string()}}).estado, 0);

    XmlDocument original;
    original.load(m_elegido);
    std::set<std::pair<std::string, std::string>> materiaEnCurso;
    // A set of (subject key, course) pairs, so that 630 can check that the subject belongs to the
    // unit's course.
    for (const Registro& r : registrosDe(original, "MATERIAS")) {
        materiaEnCurso.emplace(ansiToUtf8(r.valor(1)), ansiToUtf8(r.valor(0)));
    }
    const auto unidades = clavesDe(original, "UNIDADES", 2);       // unit -> course
    const auto tramos = clavesDe(original, "TRAMOS_HORARIOS", 2);  // slot -> start minutes
    const auto tramosFin = clavesDe(original, "TRAMOS_HORARIOS", 3);
    std::map<std::string, std::string> claveDeSala;  // room name -> its key (may be blank)
    std::map<std::string, int> vecesClave;
    for (const Registro& r : registrosDe(original, "DEPENDENCIAS")) {
        if (r.leible()) {
            claveDeSala.emplace(ansiToUtf8(r.valor(1)), ansiToUtf8(r.valor(0)));
            // Counts how many rooms share each key, so a repeated key can be told apart at 617.
            ++vecesClave[ansiToUtf8(r.valor(0))];
        }
    }
    std::map<std::string, std::string> aulas;  // AULAT: code -> name
    {
        // Codes and names are read as two columns of the same table and paired by position.
        const auto codigos = columna(m_trabajo, "AULAT.DBF", "ABREV");
        const auto nombres = columna(m_trabajo, "AULAT.DBF", "NOMBRE");
        for (std::size_t i = 0; i < codigos.size(); ++i) {
            aulas.emplace(codigos[i], nombres[i]);
        }
    }
    const auto empleados = clavesDe(original, "EMPLEADOS", 1);
    const auto jornadas = clavesDe(original, "JORNADAS_ESCOLARES", 2);
    const auto jornadasFin = clavesDe(original, "JORNADAS_ESCOLARES", 3);
    std::set<std::string> actividades;
    for (const Registro& r : registrosDe(original, "ACTIVIDADES")) {
        actividades.insert(ansiToUtf8(r.valor(1)));  // the activity code
    }

    XmlDocument resultado;
    resultado.load(salida);
    const auto profesores = columna(m_trabajo, "PROFT.DBF", "ABREV");
    const auto grupos = prueba::gruposDe(resultado.selectSingleNode(
        "/SERVICIO/BLOQUE_DATOS/grupo_datos[@seq='HORARIOS_REGULARES']"));
    // One group per teacher, in PROFT order, is what lets grupos[p] be matched with profesores[p].
    ASSERT_EQ(grupos.size(), profesores.size());

    int comprobadas = 0;
    for (std::size_t p = 0; p < profesores.size(); ++p) {
        SCOPED_TRACE(ansiToUtf8(profesores[p]));
        const auto datosProfesor = prueba::datosDe(grupos[p]);
        // Each teacher group carries two data items: the employee key, which must exist in
        // EMPLEADOS, and the value the document gives for it.
        ASSERT_EQ(datosProfesor.size(), 2u);
        EXPECT_EQ(empleados.count(datosProfesor[0].second), 1u) << datosProfesor[0].second;
        EXPECT_EQ(empleados.at(datosProfesor[0].second), datosProfesor[1].second);

        std::vector<std::size_t> suyas;
        // The teacher's lessons in placement order, leaving out day 0. They are compared position
        // by position with the activities, so the import must keep SOLUC's row order.
        for (std::size_t i = 0; i < lecciones.size(); ++i) {
            if (lecciones[i].prof == profesores[p] && lecciones[i].dia != 0) {
                suyas.push_back(i);
            }
        }
        const auto acts = prueba::gruposDe(grupos[p]);
        ASSERT_EQ(acts.size(), suyas.size());
        EXPECT_EQ(grupos[p].attribute("registros"), std::to_string(suyas.size()));
        for (std::size_t k = 0; k < acts.size(); ++k) {
            const Leccion& l = lecciones[suyas[k]];
            const Asignacion& a = m_esperado[suyas[k]];
            SCOPED_TRACE(ansiToUtf8(l.asig + "/" + l.codgrupo));
            std::map<std::string, std::string> d;
            for (const auto& [nombre, valor] : prueba::datosDe(acts[k])) {
                d[nombre] = valor;
            }
            ASSERT_EQ(d.size(), 11u);
            // Activity sequence numbers restart from 1 for each teacher.
            EXPECT_EQ(acts[k].attribute("seq"), "ACTIVIDAD_" + std::to_string(k + 1));
            EXPECT_EQ(d["N_DIASEMANA"], std::to_string(l.dia));
            // The slot key must exist in the document. The start and end minutes must then be that
            // slot's own values.
            ASSERT_EQ(tramos.count(d["X_TRAMO"]), 1u) << d["X_TRAMO"];
            EXPECT_EQ(d["N_HORINI"], tramos.at(d["X_TRAMO"]));
            EXPECT_EQ(d["N_HORFIN"], tramosFin.at(d["X_TRAMO"]));
            EXPECT_EQ(d["F_INICIO"], jornadas.at("1"));
            EXPECT_EQ(d["F_FIN"], jornadasFin.at("1"));
            // The room as placed; a room the document names by key carries that key.
            EXPECT_EQ(d["X_DEPENDENCIA"], ansiToUtf8(l.aula));
            if (!l.aula.empty()) {
                ASSERT_EQ(aulas.count(l.aula), 1u) << d["X_DEPENDENCIA"];
                const std::string clave = claveDeSala.at(ansiToUtf8(aulas.at(l.aula)));
                // A key the export had to shorten or make unique cannot come back: AULAT
                // keeps only the short code.
                if (!clave.empty() && clave.size() <= 4 && vecesClave[clave] == 1) {
                    EXPECT_EQ(d["X_DEPENDENCIA"], clave);
                }
            }
            // A blank group is what marks a duty here.
            if (l.codgrupo.empty()) {
                // A duty: no unit, course or subject; its task from the activity table.
                EXPECT_EQ(d["X_UNIDAD"], "");
                EXPECT_EQ(d["X_MATERIAOMG"], "");
                EXPECT_EQ(actividades.count(d["X_ACTIVIDAD"]), 1u) << d["X_ACTIVIDAD"];
                EXPECT_EQ(d["X_ACTIVIDAD"], a.ctarea);
            } else {
                ASSERT_EQ(unidades.count(d["X_UNIDAD"]), 1u) << d["X_UNIDAD"];
                EXPECT_EQ(unidades.at(d["X_UNIDAD"]), d["X_OFERTAMATRIG"]);
                EXPECT_EQ(materiaEnCurso.count({d["X_MATERIAOMG"], d["X_OFERTAMATRIG"]}), 1u)
                    << d["X_MATERIAOMG"] << " en " << d["X_OFERTAMATRIG"];
                EXPECT_EQ(d["X_MATERIAOMG"], ansiToUtf8(a.clave));
                // A lesson placed without a task gets the fixed activity "513". Otherwise it keeps
                // the task it was placed with.
                EXPECT_EQ(d["X_ACTIVIDAD"], l.tarea.empty() ? "513" : l.tarea);
            }
            ++comprobadas;
        }
    }
    // At least 30 activities must have been checked, so the loops cannot pass by checking nothing.
    EXPECT_GE(comprobadas, 30);
}

INSTANTIATE_TEST_SUITE_P(Vias, IdaYVuelta, ::testing::Values(Via::Cli, Via::EnProceso),
                         [](const auto& info) {
                             // Names the two instances Cli and EnProceso in the test output.
                             return info.param == Via::Cli ? std::string("Cli")
                                                           : std::string("EnProceso");
                         });

}  // namespace
}  // namespace qv
