// The export run's paths, driven through a fake port.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "export/ExportRun.h"
#include "platform/Error.h"
#include "run/Session.h"
#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"
#include "support/DocumentoIntercambio.h"
#include "support/PuertoGrabador.h"

namespace fs = std::filesystem;

namespace {

// Every table a completed run must leave in the work folder.
const char* const kTables[] = {"ASIGNOMT.DBF",    "ASIGNOMT2.DBF", "PROFT.DBF", "AULAT.DBF",
                               "CURSOST.DBF",     "GRUPOST.DBF",   "ASIGT.DBF", "DIASHORAST.DBF",
                               "DIASHORAST2.DBF", "PERIODOS.DBF"};

// One school day with two slots: the smallest document every step goes through.
const std::string kOneSchoolDay = qv::prueba::documentoDeUnaJornada(2);

// Each test gets a temporary root laid out like a Wine prefix: the work folder at drive_c/VTEMP,
// which tests create, fill or remove, and a program folder holding the level table.
class ExportRun : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(programFolder());
        fs::copy_file(fs::path(TM_BIN_DIR) / "NIVELCAN.DBF", programFolder() / "NIVELCAN.DBF");
        // The session is built only after the level table is in place, and points at both folders.
        m_session = std::make_unique<qv::Session>(workFolder(), programFolder());
    }

    fs::path workFolder() const { return m_root / "drive_c" / "VTEMP"; }
    fs::path programFolder() const { return m_root / "programa"; }
    qv::Session& session() { return *m_session; }

    fs::path writeDocument(const std::string& name, const std::string& bytes) {
        const fs::path path = m_root / name;
        qv::prueba::escribirArchivo(path, bytes);
        return path;
    }

    // A work folder holding one earlier file, to see that a run left it alone.
    void prepareEarlierWorkFolder() {
        fs::create_directories(workFolder());
        qv::prueba::escribirArchivo(workFolder() / "PROFT.DBF", "anterior");
    }
    // Untouched means the same content and still exactly one entry, so a run that added any table
    // also fails.
    bool earlierWorkFolderUntouched() const {
        return qv::prueba::leerArchivo(workFolder() / "PROFT.DBF") == "anterior" &&
               std::distance(fs::directory_iterator(workFolder()), fs::directory_iterator()) == 1;
    }

    // Left as puertoDeExportacion gives it, the port answers the file dialog as cancelled; tests
    // set archivo to answer with a file.
    qv::prueba::PuertoGrabador port = qv::prueba::puertoDeExportacion();

private:
    qv::prueba::CarpetaTemporal m_temp;
    // Declared after m_temp, so it is initialised from a folder already made; swapping the two
    // members would read m_temp before it is built.
    const fs::path m_root = m_temp.path();
    std::unique_ptr<qv::Session> m_session;
};

TEST_F(ExportRun, NoDocumentSaysSoAndEndsTheEmbeddedRun) {
    struct Case {
        const char* name;
        bool embedded;
        bool typedName;  // a name typed into the dialog that does not exist, else cancelled
    };
    const Case cases[] = {{"stand-alone, cancelled", false, false},
                          {"stand-alone, typed name", false, true},
                          {"embedded, cancelled", true, false},
                          {"embedded, typed name", true, true}};
    // A fresh port each round keeps one case's recorded messages and closes out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qv::prueba::PuertoGrabador fresh = qv::prueba::puertoDeExportacion();
        if (c.typedName) {
            // The typed file would sit next to the work folder and is never written.
            fresh.archivo = workFolder().parent_path() / "no-existe.xml";
        }
        // 2 runs embedded and 0 stand-alone: embedded, the missing file ends the run with
        // ResultadoTraspaso -1 and one close; stand-alone, only the message is shown.
        session().ModoIntegrado = c.embedded ? 2 : 0;
        session().ResultadoTraspaso = 0;
        qv::BExportarClick(session(), fresh);
        EXPECT_EQ(fresh.mensajes, std::vector<std::string>{"No existe archivo"});
        EXPECT_EQ(session().ResultadoTraspaso, c.embedded ? -1 : 0);
        EXPECT_EQ(fresh.cierres, c.embedded ? 1 : 0);
        EXPECT_EQ(fresh.vecesConCursor(), 0);
        EXPECT_EQ(session().DocumentoXML, nullptr);
        // The work folder is not even created when no document is read.
        EXPECT_FALSE(fs::exists(workFolder()));
    }
}

TEST_F(ExportRun, MissingLevelTableOnlySaysSo) {
    // Without the level table only the message is shown: ResultadoTraspaso keeps the 7 set here
    // and the window stays open even embedded, although the chosen file is still recorded.
    fs::remove(programFolder() / "NIVELCAN.DBF");
    prepareEarlierWorkFolder();
    port.archivo = writeDocument("doc.xml", kOneSchoolDay);
    session().ModoIntegrado = 2;
    session().ResultadoTraspaso = 7;
    qv::BExportarClick(session(), port);
    EXPECT_EQ(port.mensajes, std::vector<std::string>{
                                 "ATENCIÓN - NIVELCAN.DBF No encontrado - Reinstale QUORVANE"});
    EXPECT_EQ(session().ResultadoTraspaso, 7);
    EXPECT_EQ(port.cierres, 0);
    EXPECT_EQ(port.vecesConCursor(), 0);
    EXPECT_EQ(session().DocumentoXML, nullptr);
    EXPECT_EQ(session().ArchivoXML, *port.archivo);
    EXPECT_TRUE(earlierWorkFolderUntouched());
}

TEST_F(ExportRun, LevelTableFoundWhateverItsLetterCase) {
    // Only the letter case of the level table's name changes, and the run still completes.
    fs::rename(programFolder() / "NIVELCAN.DBF", programFolder() / "nivelcan.dbf");
    port.archivo = writeDocument("doc.xml", kOneSchoolDay);
    qv::BExportarClick(session(), port);
    EXPECT_EQ(port.mensajes, std::vector<std::string>{"Proceso finalizado"});
}

// Each bad file fails with a qv::Error naming the file and the problem, before any message, cursor
// change or table.
TEST_F(ExportRun, FileThatIsNoExchangeDocumentIsReportedBeforeAnyTable) {
    struct Case {
        const char* name;
        const char* bytes;
        std::vector<std::string> inMessage;
    };
    const Case cases[] = {
        {"not XML", "esto no es XML\n", {"no es un documento XML válido", "línea 1"}},
        {"not well-formed",
         "<SERVICIO>\n<BLOQUE_DATOS>\n</SERVICIO>\n",
         {"no es un documento XML válido", "línea 3"}},
        {"empty file", "", {"no es un documento XML válido"}},
        {"no data block",
         "<SERVICIO><OTRO/></SERVICIO>",
         {"no es un documento de intercambio", "/SERVICIO/BLOQUE_DATOS"}},
        {"another root", "<BLOQUE_DATOS/>", {"/SERVICIO/BLOQUE_DATOS"}},
    };
    // Prepared once: every case must leave this same folder as it was.
    prepareEarlierWorkFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qv::prueba::PuertoGrabador fresh = qv::prueba::puertoDeExportacion();
        fresh.archivo = writeDocument("malo.xml", c.bytes);
        session().ModoIntegrado = 2;
        session().ResultadoTraspaso = 7;
        // Returning without an error counts as a failure; the checks after the catch run in either
        // case.
        try {
            qv::BExportarClick(session(), fresh);
            ADD_FAILURE() << "no error";
        } catch (const qv::Error& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(fresh.archivo->string()), std::string::npos) << text;
            for (const std::string& part : c.inMessage) {
                EXPECT_NE(text.find(part), std::string::npos) << text;
            }
        }
        EXPECT_TRUE(fresh.mensajes.empty());
        EXPECT_EQ(session().ResultadoTraspaso, 7);
        EXPECT_EQ(fresh.cierres, 0);
        EXPECT_FALSE(fresh.cursorDeEspera());
        EXPECT_TRUE(earlierWorkFolderUntouched());
    }
}

TEST_F(ExportRun, CompletedRunRebuildsTheTablesAndCreatesTheWorkFolder) {
    for (const bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded" : "stand-alone");
        qv::prueba::PuertoGrabador fresh = qv::prueba::puertoDeExportacion();
        fresh.archivo = writeDocument("doc.xml", kOneSchoolDay);
        std::error_code ec;
        // The work folder is removed before each round, so the run itself must create it; the
        // error_code keeps an absent folder from throwing.
        fs::remove_all(workFolder(), ec);
        session().ModoIntegrado = embedded ? 2 : 0;
        session().ResultadoTraspaso = 0;
        qv::BExportarClick(session(), fresh);
        EXPECT_EQ(fresh.mensajes, std::vector<std::string>{"Proceso finalizado"});
        // The wait cursor is shown once and already restored when the final message appears.
        EXPECT_EQ(fresh.cursorEnMensaje, std::vector<bool>{false});
        EXPECT_EQ(fresh.vecesConCursor(), 1);
        EXPECT_FALSE(fresh.cursorDeEspera());
        EXPECT_TRUE(fresh.plantillasPedidas.empty());  // one school day: no dialog
        EXPECT_EQ(session().ResultadoTraspaso, 1);
        EXPECT_EQ(fresh.cierres, embedded ? 1 : 0);
        // With one school day, its key '7' becomes the template without asking.
        EXPECT_EQ(session().JornadaPlantilla, "7");
        ASSERT_NE(session().DocumentoXML, nullptr);
        for (const char* table : kTables) {
            EXPECT_TRUE(fs::is_regular_file(workFolder() / table)) << table;
        }
        EXPECT_TRUE(fresh.informes.empty());  // nothing to tell
    }
}

// Two slots of the school day start at 8:00: a finding of the integrity report.
std::string slotsStartingTogether(const std::string& secondEnd) {
    // Both slots start at minute 480, 08:00; secondEnd is the second slot's end, and a non-number
    // there makes the run fail.
    return qv::prueba::documentoXml(
        {{"JORNADAS_ESCOLARES", {{"7", "Mañana", "15/09/2026", "22/06/2027"}}},
         {"TRAMOS_HORARIOS",
          {{"71", "1ª", "480", "540", "7"}, {"72", "1ªB", "480", secondEnd, "7"}}}});
}

// What the port had seen when the report came.
struct AtTheReport {
    // Defaults are the opposite of what the test expects, so if alInformar never runs every check
    // on them fails.
    std::size_t messages = 99;
    int closed = 99;
    bool cursor = true;
    bool tableInPlace = false;
};

TEST_F(ExportRun, ReportComesWithTheTablesInPlaceBeforeTheLastMessage) {
    for (const bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded" : "stand-alone");
        qv::prueba::PuertoGrabador watcher = qv::prueba::puertoDeExportacion();
        AtTheReport seen;
        watcher.alInformar = [&] {
            // Snapshot taken when the report reaches the port: it must find no message yet, no
            // close, the cursor off and the tables already written.
            seen = {watcher.mensajes.size(), watcher.cierres, watcher.cursorDeEspera(),
                    fs::is_regular_file(workFolder() / "DIASHORAST.DBF")};
        };
        watcher.archivo = writeDocument("doc.xml", slotsStartingTogether("510"));
        std::error_code ec;
        fs::remove_all(workFolder(), ec);
        session().ModoIntegrado = embedded ? 2 : 0;
        qv::BExportarClick(session(), watcher);
        EXPECT_EQ(watcher.informes,
                  std::vector<std::string>{"tramos horarios que empiezan a la misma hora (1 caso): "
                                           "Velkorin les da la misma hora.\n"
                                           "  - '71' y '72' a las 08:00 (hora 1)\n"});
        EXPECT_TRUE(seen.tableInPlace);
        EXPECT_FALSE(seen.cursor);
        EXPECT_EQ(seen.messages, 0u);
        EXPECT_EQ(seen.closed, 0);
        EXPECT_EQ(watcher.mensajes, std::vector<std::string>{"Proceso finalizado"});
        EXPECT_EQ(watcher.cierres, embedded ? 1 : 0);
    }
}

TEST_F(ExportRun, FailedRunShowsNoReport) {
    // 'nueve' as the second slot's end fails the run, and a run that does not complete shows no
    // report.
    port.archivo = writeDocument("doc.xml", slotsStartingTogether("nueve"));
    EXPECT_THROW(qv::BExportarClick(session(), port), qv::Error);
    EXPECT_TRUE(port.informes.empty());
}

TEST_F(ExportRun, CancelledDialogRunsAgainOnTheEarlierFile) {
    port.archivo = writeDocument("doc.xml", kOneSchoolDay);
    qv::BExportarClick(session(), port);
    // This port cancels the dialog; the run goes on with the file the session kept from the first
    // run, and ArchivoXML stays that file.
    qv::prueba::PuertoGrabador second = qv::prueba::puertoDeExportacion();  // cancels
    qv::BExportarClick(session(), second);
    EXPECT_EQ(second.mensajes, std::vector<std::string>{"Proceso finalizado"});
    EXPECT_EQ(session().ArchivoXML, *port.archivo);
}

TEST_F(ExportRun, SeveralSchoolDaysAskForTheTemplateUnderTheWaitCursor) {
    // The sample has more than one school day, so the port is asked once for the template with the
    // wait cursor on, and its answer '2' is stored in JornadaPlantilla.
    port.archivo = fs::path(TM_SOURCE_DIR) / "data" / "ejemplo.xml";
    port.plantilla = "2";
    qv::BExportarClick(session(), port);
    EXPECT_EQ(port.plantillasPedidas, std::vector<fs::path>{*port.archivo});
    EXPECT_EQ(port.cursorEnPlantilla, std::vector<bool>{true});
    EXPECT_EQ(session().JornadaPlantilla, "2");
    EXPECT_EQ(port.mensajes, std::vector<std::string>{"Proceso finalizado"});
    EXPECT_EQ(session().ResultadoTraspaso, 1);
}

TEST_F(ExportRun, WorkFolderThatCannotBeWrittenIsAnError) {
    fs::create_directories(workFolder().parent_path());
    // A regular file stands where the work folder should be: the run shows the cursor once,
    // restores it and throws, with no message and ResultadoTraspaso left at 0.
    std::ofstream(workFolder(), std::ios::binary) << "un archivo, no una carpeta";
    port.archivo = writeDocument("doc.xml", kOneSchoolDay);
    session().ModoIntegrado = 2;
    EXPECT_THROW(qv::BExportarClick(session(), port), qv::Error);
    EXPECT_TRUE(port.mensajes.empty());
    EXPECT_EQ(session().ResultadoTraspaso, 0);
    EXPECT_EQ(port.cierres, 0);
    EXPECT_EQ(port.vecesConCursor(), 1);
    EXPECT_FALSE(port.cursorDeEspera());
}

TEST_F(ExportRun, StepThatFailsEndsTheRunWithTheCursorRestored) {
    std::string bad = kOneSchoolDay;
    // Only the first value of the pair 540, 600 is replaced, so exactly one slot gets a value that
    // is not an integer.
    bad.replace(bad.find("<dato>540</dato><dato>600</dato>"),
                std::string("<dato>540</dato>").size(), "<dato>nueve</dato>");
    port.archivo = writeDocument("doc.xml", bad);
    session().ModoIntegrado = 2;
    try {
        qv::BExportarClick(session(), port);
        ADD_FAILURE() << "no error";
    } catch (const qv::Error& e) {
        // The message is exactly the parser's, with nothing added.
        EXPECT_EQ(std::string(e.what()), "'nueve' no es un valor entero válido");
    }
    EXPECT_TRUE(port.mensajes.empty());
    EXPECT_EQ(session().ResultadoTraspaso, 0);
    EXPECT_EQ(port.cierres, 0);
    EXPECT_FALSE(port.cursorDeEspera());
    // Nothing of the failed run reached the work folder it created, not even the tables of the
    // steps that had finished.
    EXPECT_TRUE(fs::is_directory(workFolder()));
    EXPECT_TRUE(fs::is_empty(workFolder()));
}

}  // namespace
