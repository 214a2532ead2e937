// The days, time slots and periods step on small documents in a temporary work folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbase/Table.h"
#include "export/ExportSteps.h"
#include "platform/Error.h"
#include "run/Session.h"
#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"
#include "support/DocumentoIntercambio.h"
#include "support/Herramientas.h"
#include "support/Proceso.h"
#include "support/PuertoGrabador.h"
#include "xml/XmlDocument.h"

namespace fs = std::filesystem;

namespace {

using namespace qv::prueba;

// Script run through Python by the two tool tests at the end: its "index" mode lists an index's
// keys with their record numbers, and its "rows" mode prints a table's rows separated by '|'.
const char* const kJornadasCheck = TM_SOURCE_DIR "/tests/export/JornadasCheck.py";

// One record: its data items in order.
using Registro = std::vector<std::string>;

using Fila = std::map<std::string, std::string>;

// Reads every record in file order into a map from field name to its text, so the field order of
// the table is lost. Returns an empty vector when the table has no records.
std::vector<Fila> leerTabla(const fs::path& folder, const std::string& fileName) {
    qv::Table tabla(folder, fileName);
    tabla.open(qv::OpenMode::Shared);
    std::vector<Fila> filas;
    for (tabla.first(); !tabla.eof(); tabla.next()) {
        Fila fila;
        for (const qv::FieldDef& campo : tabla.fields()) {
            fila[campo.name] = tabla.asString(campo.name);
        }
        filas.push_back(fila);
    }
    tabla.close();
    return filas;
}

// Fixture for one step, run on its own: the session uses the same temporary folder as both its
// work folder and its program folder.
class JornadasYTramos : public ::testing::Test {
protected:
    void SetUp() override { m_sesion = std::make_unique<qv::Session>(m_carpeta, m_carpeta); }
    // Runs after every test, including each Reparto case, so every test also checks that the step
    // never reaches these parts of the port.
    void TearDown() override {
        // The step shows no message, asks for no teacher data and closes no window.
        EXPECT_EQ(m_puerto.mensajes, std::vector<std::string>{});
        EXPECT_EQ(m_puerto.dialogosProfesores, 0);
        EXPECT_EQ(m_puerto.cierres, 0);
    }

    // Writes the document to disk and also loads it into the session. ArchivoXML is the path the
    // school-day dialog receives (checked in Reparto), and DocumentoXML is what the step reads. A
    // second call replaces the earlier document, as the last two tests rely on.
    void cargar(const std::vector<Registro>& jornadas, const std::vector<Registro>& tramos) {
        const std::string xml =
            documentoXml({{"JORNADAS_ESCOLARES", jornadas}, {"TRAMOS_HORARIOS", tramos}});
        m_sesion->ArchivoXML = m_carpeta / "documento.xml";
        escribirArchivo(m_sesion->ArchivoXML, xml);
        m_sesion->DocumentoXML = std::make_unique<qv::XmlDocument>();
        m_sesion->DocumentoXML->loadXml(xml);
    }

    // The step's tables are written even when it fails, to show what it had made so far.
    void traspasar() {
        // Gathers the step's tables, and reemplazar then puts them in the folder in place of the
        // earlier ones. Rethrowing after reemplazar lets the failure tests still read the partial
        // tables the step had made.
        qv::TablasDeExportacion nuevas(m_carpeta, qv::localToday());
        try {
            qv::TraspasarJornadasYTramos(*m_sesion, nuevas, m_puerto);
        } catch (...) {
            nuevas.reemplazar();
            throw;
        }
        nuevas.reemplazar();
    }

    // Reads a table by its name without the extension, e.g. "PERIODOS" reads PERIODOS.DBF in the
    // work folder.
    std::vector<Fila> tabla(const std::string& nombre) {
        return leerTabla(m_carpeta, nombre + ".DBF");
    }

    // Must stay declared before m_carpeta: members are built in declaration order, and m_carpeta
    // is initialised from this folder's path.
    CarpetaTemporal m_temporal;
    const fs::path m_carpeta = m_temporal.path();
    std::unique_ptr<qv::Session> m_sesion;
    PuertoGrabador m_puerto;
};

// A slot of the chosen school day as the two tables must show it.
struct TramoEsperado {
    std::string clave;
    std::string hora2;  // HORA in DIASHORAST2: the slot's place among all slots
    std::string hora;   // HORA in DIASHORAST: rank of its start time
    std::string desde;
    std::string hasta;
    // End minus start, e.g. 545 to 600 gives "55".
    std::string minutos;
    // The slot's start in minutes, as written in the document.
    std::string orden;
};

struct CasoReparto {
    const char* nombre;
    std::vector<Registro> jornadas;
    std::vector<Registro> tramos;
    // Copied into the port's plantilla before the step runs.
    std::string respuesta;  // what the dialog answers, when it is asked
    // True exactly when the case has two school days. Every case with one school day expects no
    // dialog.
    bool preguntaDialogo;
    std::string plantilla;                 // JornadaPlantilla afterwards
    std::vector<TramoEsperado> esperados;  // matching slots in document order
    std::vector<std::string> ordenFinal;   // slot keys in DIASHORAST order
};

// Items in order: key, label, start date and end date. They become CJORNADA, JORNADA, FECINI and
// FECFIN in PERIODOS.
const Registro jornadaA = {"A", "Mañana", "01/09/2026", "30/06/2027"};
const Registro jornadaB = {"B", "Tarde", "01/09/2026", "30/06/2027"};

// Slot items are key, label, start minutes, end minutes and school-day key. In DosJornadasEligeB,
// B1 gets hora2 "4" because A1 to A3 count among all slots. In MismoInicioComparteHora, T1 and T3
// both start at 540 and share hour 2, and T4 takes 3, not 4. In RegistrosCortos, T2 still counts,
// so T3 gets hora2 "3". In ClaveEnBlanco, the blank key "  " is trimmed to "" and matches T1 only.
const std::vector<CasoReparto> casosReparto = {
    {"TresHorasSeguidas",
     {jornadaA},
     {{"T1", "Primera", "480", "540", "A"},
      {"T2", "Segunda", "540", "600", "A"},
      {"T3", "Tercera", "600", "660", "A"}},
     "",
     false,
     "A",
     {{"T1", "1", "1", "08:00", "09:00", "60", "480"},
      {"T2", "2", "2", "09:00", "10:00", "60", "540"},
      {"T3", "3", "3", "10:00", "11:00", "60", "600"}},
     {"T1", "T2", "T3"}},
    {"OrdenInverso",
     {jornadaA},
     {{"T1", "Tercera", "600", "660", "A"},
      {"T2", "Primera", "480", "540", "A"},
      {"T3", "Segunda", "540", "600", "A"}},
     "",
     false,
     "A",
     {{"T1", "1", "3", "10:00", "11:00", "60", "600"},
      {"T2", "2", "1", "08:00", "09:00", "60", "480"},
      {"T3", "3", "2", "09:00", "10:00", "60", "540"}},
     {"T2", "T3", "T1"}},
    {"NueveYCinco",
     {jornadaA},
     {{"T1", "Corta", "545", "600", "A"}, {"T2", "Medianoche", "0", "5", "A"}},
     "",
     false,
     "A",
     {{"T1", "1", "2", "09:05", "10:00", "55", "545"},
      {"T2", "2", "1", "00:00", "00:05", "5", "0"}},
     {"T2", "T1"}},
    {"DosJornadasEligeB",
     {jornadaA, jornadaB},
     {{"A1", "a1", "480", "540", "A"},
      {"A2", "a2", "540", "600", "A"},
      {"A3", "a3", "600", "660", "A"},
      {"B1", "b1", "900", "960", "B"},
      {"B2", "b2", "960", "1020", "B"},
      {"B3", "b3", "1020", "1080", "B"}},
     "B",
     true,
     "B",
     {{"B1", "4", "1", "15:00", "16:00", "60", "900"},
      {"B2", "5", "2", "16:00", "17:00", "60", "960"},
      {"B3", "6", "3", "17:00", "18:00", "60", "1020"}},
     {"B1", "B2", "B3"}},
    {"MismoInicioComparteHora",
     {jornadaA},
     {{"T1", "Larga", "540", "660", "A"},
      {"T2", "Temprana", "480", "540", "A"},
      {"T3", "Corta", "540", "600", "A"},
      {"T4", "Lejana", "900", "960", "A"}},
     "",
     false,
     "A",
     {{"T1", "1", "2", "09:00", "11:00", "120", "540"},
      {"T2", "2", "1", "08:00", "09:00", "60", "480"},
      {"T3", "3", "2", "09:00", "10:00", "60", "540"},
      {"T4", "4", "3", "15:00", "16:00", "60", "900"}},
     {"T2", "T1", "T3", "T4"}},
    // A record of one item is no slot and does not count; one without the school-day item
    // counts but never matches.
    {"RegistrosCortos",
     {jornadaA},
     {{"X"},
      {"T1", "Primera", "480", "540", "A"},
      {"T2", "Sin jornada", "500"},
      {"T3", "Segunda", "540", "600", "A"}},
     "",
     false,
     "A",
     {{"T1", "1", "1", "08:00", "09:00", "60", "480"},
      {"T3", "3", "2", "09:00", "10:00", "60", "540"}},
     {"T1", "T3"}},
    // Blanks and line breaks around the items are not part of them; the dialog's answer
    // counts as given.
    {"ValoresConBlancos",
     {jornadaA, jornadaB},
     {{"  T1 ", " Primera\n", " 480\n", "\t540 ", "  B\n"}},
     "B",
     true,
     "B",
     {{"T1", "1", "1", "08:00", "09:00", "60", "480"}},
     {"T1"}},
    // The only school day's key is present but blank: it is that day's key, and its slots
    // carry the same blank key.
    {"ClaveEnBlanco",
     {{"  ", "Sin nombre"}},
     {{"T1", "Primera", "480", "540", ""}, {"T2", "Otra", "540", "600", "A"}},
     "",
     false,
     "",
     {{"T1", "1", "1", "08:00", "09:00", "60", "480"}},
     {"T1"}},
};

// Runs the fixture once for each entry in casosReparto.
class Reparto : public JornadasYTramos, public ::testing::WithParamInterface<CasoReparto> {};

TEST_P(Reparto, SpreadsTheChosenDayAndNumbersItsHours) {
    const CasoReparto& caso = GetParam();
    cargar(caso.jornadas, caso.tramos);
    m_puerto.plantilla = caso.respuesta;
    traspasar();

    EXPECT_EQ(m_sesion->JornadaPlantilla, caso.plantilla);
    if (caso.preguntaDialogo) {
        ASSERT_EQ(m_puerto.plantillasPedidas.size(), 1u);
        // The dialog is given the path of the document written by cargar.
        EXPECT_EQ(m_puerto.plantillasPedidas[0], m_sesion->ArchivoXML);
    } else {
        EXPECT_TRUE(m_puerto.plantillasPedidas.empty());
    }

    // DIASHORAST2 in file order: each matching slot in document order, days 1 to 7.
    const std::vector<Fila> filas2 = tabla("DIASHORAST2");
    // Seven rows, one for each day of the week, for every matching slot.
    ASSERT_EQ(filas2.size(), 7 * caso.esperados.size());
    size_t n = 0;
    for (const TramoEsperado& e : caso.esperados) {
        for (int dia = 1; dia <= 7; ++dia, ++n) {
            const Fila& f = filas2[n];
            SCOPED_TRACE("DIASHORAST2 row " + std::to_string(n + 1));
            // Day and hour are joined as text, e.g. day 3 with hora2 "5" gives "35".
            EXPECT_EQ(f.at("DIHO"), std::to_string(dia) + e.hora2);
            EXPECT_EQ(f.at("CODDIHO"), e.clave);
            EXPECT_EQ(f.at("DIA"), std::to_string(dia));
            EXPECT_EQ(f.at("TEXTODIA"), "");
            EXPECT_EQ(f.at("HORA"), e.hora2);
            EXPECT_EQ(f.at("HORADESDE"), e.desde);
            EXPECT_EQ(f.at("HORAHASTA"), e.hasta);
            EXPECT_EQ(f.at("MINUTOS"), e.minutos);
            EXPECT_EQ(f.at("ORDEN"), e.orden);
        }
    }

    // DIASHORAST in start order; equal starts keep the order of the document.
    std::map<std::string, TramoEsperado> porClave;
    for (const TramoEsperado& e : caso.esperados) {
        porClave[e.clave] = e;
    }
    const std::vector<Fila> filas = tabla("DIASHORAST");
    // Rows for one slot stay together across days 1 to 7. Slots follow ordenFinal, where T1 and T3
    // of MismoInicioComparteHora keep their document order.
    ASSERT_EQ(filas.size(), 7 * caso.ordenFinal.size());
    n = 0;
    for (const std::string& clave : caso.ordenFinal) {
        const TramoEsperado& e = porClave.at(clave);
        for (int dia = 1; dia <= 7; ++dia, ++n) {
            const Fila& f = filas[n];
            SCOPED_TRACE("DIASHORAST row " + std::to_string(n + 1));
            EXPECT_EQ(f.at("DIHO"), std::to_string(dia) + e.hora);
            EXPECT_EQ(f.at("CODDIHO"), e.clave);
            EXPECT_EQ(f.at("DIA"), std::to_string(dia));
            EXPECT_EQ(f.at("TEXTODIA"), "");
            EXPECT_EQ(f.at("HORA"), e.hora);
            EXPECT_EQ(f.at("HORADESDE"), e.desde);
            EXPECT_EQ(f.at("HORAHASTA"), e.hasta);
            EXPECT_EQ(f.at("MINUTOS"), e.minutos);
        }
    }
}

// Each generated test is named after the case's nombre, so names must stay unique and contain only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Casos, Reparto, ::testing::ValuesIn(casosReparto),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(JornadasYTramos, LabelsKeepTheirAccentsAndAreCutToTheirField) {
    cargar({jornadaA}, {{"T1", "Recreo de mañana largo", "480", "540", "A"}});
    traspasar();
    const std::vector<Fila> filas = tabla("DIASHORAST");
    ASSERT_EQ(filas.size(), 7u);
    // The cut value is 15 bytes with the accented letter stored as one byte. The literal is split
    // after "\xF1" because a hex escape would otherwise take the following 'a' as another hex
    // digit.
    EXPECT_EQ(filas[0].at("TEXTOHOR"),
              "Recreo de ma\xF1"
              "an");
    const std::vector<Fila> periodos = tabla("PERIODOS");
    ASSERT_EQ(periodos.size(), 1u);
    // The six-byte label fits its field and is kept whole.
    EXPECT_EQ(periodos[0].at("JORNADA"),
              "Ma\xF1"
              "ana");
}

// Key A appears three times, and its records are kept in document order while B's record is
// skipped. Two distinct keys make the step ask, so the answer "A" is set first.
TEST_F(JornadasYTramos, PeriodsTakeEveryRecordOfTheChosenKey) {
    cargar({{"A", "Primera", "01/09/2026", "31/12/2026"},
            {"B", "Otra", "01/01/2027", "30/06/2027"},
            {"A", "Segunda", "01/01/2027", "30/06/2027"},
            {"A", "Sin fechas"}},
           {{"T1", "Primera", "480", "540", "A"}});
    m_puerto.plantilla = "A";
    traspasar();
    const std::vector<Fila> periodos = tabla("PERIODOS");
    ASSERT_EQ(periodos.size(), 3u);
    EXPECT_EQ(periodos[0], (Fila{{"CJORNADA", "A"},
                                 {"JORNADA", "Primera"},
                                 {"FECINI", "01/09/2026"},
                                 {"FECFIN", "31/12/2026"}}));
    EXPECT_EQ(periodos[1], (Fila{{"CJORNADA", "A"},
                                 {"JORNADA", "Segunda"},
                                 {"FECINI", "01/01/2027"},
                                 {"FECFIN", "30/06/2027"}}));
    // A school day with only a key and a label still gives a period, with both dates empty.
    EXPECT_EQ(periodos[2],
              (Fila{{"CJORNADA", "A"}, {"JORNADA", "Sin fechas"}, {"FECINI", ""}, {"FECFIN", ""}}));
}

// The chosen day B has no slots, so both hour tables stay empty, yet its period row is written.
TEST_F(JornadasYTramos, ADayWithoutSlotsStillGivesItsPeriod) {
    cargar({jornadaA, jornadaB},
           {{"A1", "a1", "480", "540", "A"}, {"A2", "a2", "540", "600", "A"}});
    m_puerto.plantilla = "B";
    traspasar();
    EXPECT_TRUE(tabla("DIASHORAST2").empty());
    EXPECT_TRUE(tabla("DIASHORAST").empty());
    const std::vector<Fila> periodos = tabla("PERIODOS");
    ASSERT_EQ(periodos.size(), 1u);
    EXPECT_EQ(periodos[0].at("CJORNADA"), "B");
    EXPECT_EQ(periodos[0].at("JORNADA"), "Tarde");
}

// An answer that matches no key is still stored as the chosen day, and all three tables end up
// empty.
TEST_F(JornadasYTramos, AKeyThatMatchesNothingLeavesTheTablesEmpty) {
    cargar({jornadaA, jornadaB},
           {{"A1", "a1", "480", "540", "A"}, {"B1", "b1", "540", "600", "B"}});
    m_puerto.plantilla = "C";
    traspasar();
    EXPECT_EQ(m_sesion->JornadaPlantilla, "C");
    EXPECT_TRUE(tabla("DIASHORAST2").empty());
    EXPECT_TRUE(tabla("DIASHORAST").empty());
    EXPECT_TRUE(tabla("PERIODOS").empty());
}

// Without a school day to read a key from, nothing is chosen: not even the slots whose
// school-day item is empty.
TEST_F(JornadasYTramos, WithoutASchoolDayKeyNothingIsChosen) {
    // The first entry has no school day at all; the second has one school day with no items. T1's
    // school-day item is blank and T2 has none, and neither is chosen.
    const std::vector<std::vector<Registro>> sinClave = {{}, {{}}};
    for (const auto& jornadas : sinClave) {
        SCOPED_TRACE(jornadas.empty() ? "no school day" : "school day without items");
        cargar(jornadas, {{"T1", "Primera", "480", "540", ""}, {"T2", "Segunda", "540", "600"}});
        // A leftover value, which the step must reset to empty.
        m_sesion->JornadaPlantilla = "viejo";
        traspasar();
        EXPECT_TRUE(m_puerto.plantillasPedidas.empty());
        EXPECT_EQ(m_sesion->JornadaPlantilla, "");
        EXPECT_TRUE(tabla("DIASHORAST2").empty());
        EXPECT_TRUE(tabla("DIASHORAST").empty());
        EXPECT_TRUE(tabla("PERIODOS").empty());
    }
}

// B1 is not part of the chosen day, so its non-integer times never raise an error. T2's "8:00"
// does.
TEST_F(JornadasYTramos, AChosenSlotThatIsNoIntegerEndsTheStep) {
    cargar({jornadaA, jornadaB}, {{"T1", "Primera", "480", "540", "A"},
                                  {"B1", "De la otra", "nueve", "diez", "B"},
                                  {"T2", "Segunda", "8:00", "600", "A"},
                                  {"T3", "Tercera", "600", "660", "A"}});
    m_puerto.plantilla = "A";
    try {
        traspasar();
        FAIL() << "the conversion should have failed";
    } catch (const qv::ConversionError& error) {
        EXPECT_STREQ(error.what(), "'8:00' no es un valor entero válido");
    }
    // What was made before the bad slot stays; the other two tables exist, empty.
    const std::vector<Fila> filas2 = tabla("DIASHORAST2");
    ASSERT_EQ(filas2.size(), 7u);
    // Row 7 is T1's last day: only T1, which comes before T2, was written.
    EXPECT_EQ(filas2[6].at("CODDIHO"), "T1");
    // These two tables are filled only after DIASHORAST2, so the failure leaves them with no rows.
    EXPECT_TRUE(tabla("DIASHORAST").empty());
    EXPECT_TRUE(tabla("PERIODOS").empty());
}

TEST_F(JornadasYTramos, AnEndThatIsNoIntegerEndsTheStepToo) {
    cargar({jornadaA}, {{"T1", "Primera", "480", "fin", "A"}});
    // No row for T1 reaches DIASHORAST2, so the end is converted before T1's row is added.
    EXPECT_THROW(traspasar(), qv::ConversionError);
    EXPECT_TRUE(tabla("DIASHORAST2").empty());
}

// Runs the step twice on the same folder. The second document's single slot T9 must replace all of
// the first run's rows.
TEST_F(JornadasYTramos, ReplacesEarlierTablesAndLeavesJornadasToTheRun) {
    cargar({jornadaA},
           {{"T1", "Primera", "480", "540", "A"}, {"T2", "Segunda", "540", "600", "A"}});
    traspasar();
    std::ofstream(m_carpeta / "JORNADAS.DBF") << "old";
    std::ofstream(m_carpeta / "JORNADAS.MDX") << "not ours";

    cargar({jornadaB}, {{"T9", "Única", "700", "760", "B"}});
    traspasar();
    // The run takes JORNADAS.DBF away once every step is done; the step alone leaves it.
    EXPECT_TRUE(fs::exists(m_carpeta / "JORNADAS.DBF"));
    EXPECT_TRUE(fs::exists(m_carpeta / "JORNADAS.MDX"));
    // Among these files only DIASHORAST2 has an index file, which the step recreates.
    EXPECT_TRUE(fs::exists(m_carpeta / "DIASHORAST2.MDX"));
    EXPECT_FALSE(fs::exists(m_carpeta / "DIASHORAST.MDX"));
    for (const char* nombre : {"DIASHORAST", "DIASHORAST2"}) {
        const std::vector<Fila> filas = tabla(nombre);
        ASSERT_EQ(filas.size(), 7u) << nombre;
        EXPECT_EQ(filas[0].at("CODDIHO"), "T9") << nombre;
    }
    const std::vector<Fila> periodos = tabla("PERIODOS");
    ASSERT_EQ(periodos.size(), 1u);
    EXPECT_EQ(periodos[0].at("CJORNADA"), "B");
}

TEST_F(JornadasYTramos, IndexOrdenReadsAscendingWithPerlXBase) {
    // Without the tools the test ends early through faltaHerramienta instead of failing.
    if (!enElPath("index_dump") || !hayPython()) {
        return faltaHerramienta("Perl XBase (index_dump)");
    }
    cargar({jornadaA}, {{"T1", "", "600", "660", "A"},
                        {"T2", "", "480", "540", "A"},
                        {"T3", "", "1125", "1200", "A"},
                        {"T4", "", "540", "600", "A"},
                        {"T5", "", "480", "500", "A"}});
    traspasar();
    // Asks the helper script for the ORDEN tag of DIASHORAST2.MDX. Each output line is a key and a
    // record number.
    const Salida indice =
        ejecutar({.argumentos = {kPython, kJornadasCheck, "index",
                                 (m_carpeta / "DIASHORAST2.MDX").string(), "ORDEN"}});
    ASSERT_EQ(indice.estado, 0) << indice.errores;
    const std::string& salida = indice.salida;
    // Rows 1-7 start at 600, 8-14 at 480, 15-21 at 1125, 22-28 at 540, 29-35 at 480.
    std::string esperado;
    // Appends seven lines with the same start for the records desde to desde+6, e.g. filas(480, 8)
    // adds "480 8" through "480 14".
    auto filas = [&](int inicio, int desde) {
        for (int r = desde; r < desde + 7; ++r) {
            esperado += std::to_string(inicio) + " " + std::to_string(r) + "\n";
        }
    };
    // Equal keys are listed by record number, so T2's records (8 to 14) come before T5's (29 to
    // 35).
    filas(480, 8);
    filas(480, 29);
    filas(540, 22);
    filas(600, 1);
    filas(1125, 15);
    EXPECT_EQ(salida, esperado);
}

TEST_F(JornadasYTramos, DbfreadSeesTheGridAsWritten) {
    if (!hayPython("dbfread")) {
        return faltaHerramienta("python3-dbfread");
    }
    cargar({jornadaA}, {{"T1", "Primera", "480", "540", "A"},
                        {"T2", "Segunda", "540", "600", "A"},
                        {"T3", "Tercera", "600", "660", "A"}});
    traspasar();
    // Runs the helper script's "rows" mode on one file, which prints a header line followed by one
    // line per record.
    auto filas = [&](const char* archivo) {
        const Salida leidas = ejecutar(
            {.argumentos = {kPython, kJornadasCheck, "rows", (m_carpeta / archivo).string()}});
        EXPECT_EQ(leidas.estado, 0) << leidas.errores;
        return leidas.salida;
    };
    // DIASHORAST has no ORDEN column. That field is checked only in DIASHORAST2.
    std::string esperado = "DIHO|CODDIHO|DIA|TEXTODIA|HORA|TEXTOHOR|HORADESDE|HORAHASTA|MINUTOS\n";
    const char* etiquetas[] = {"Primera", "Segunda", "Tercera"};
    const char* desde[] = {"08:00", "09:00", "10:00"};
    const char* hasta[] = {"09:00", "10:00", "11:00"};
    for (int h = 0; h < 3; ++h) {
        for (int dia = 1; dia <= 7; ++dia) {
            // E.g. h = 0 and dia = 2 give "21|T1|2||1|Primera|08:00|09:00|60". The empty TEXTODIA
            // shows as "||".
            esperado += std::to_string(dia) + std::to_string(h + 1) + "|T" + std::to_string(h + 1) +
                        "|" + std::to_string(dia) + "||" + std::to_string(h + 1) + "|" +
                        etiquetas[h] + "|" + desde[h] + "|" + hasta[h] + "|60\n";
        }
    }
    EXPECT_EQ(filas("DIASHORAST.DBF"), esperado);
    EXPECT_EQ(filas("PERIODOS.DBF"),
              "CJORNADA|JORNADA|FECINI|FECFIN\nA|Mañana|01/09/2026|30/06/2027\n");
}

}  // namespace
