// The CLI's answers to what a run asks: the document, the hour template, the teacher list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cli/CliOptions.h"
#include "cli/CliPort.h"
#include "dbase/TableWriter.h"
#include "formats/WorkTables.h"
#include "support/CarpetaTemporal.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary folder. m_root is declared after m_temp, so it is initialised
// from a folder that already exists.
class CliPortTest : public testing::Test {
protected:
    qv::prueba::CarpetaTemporal m_temp;
    const fs::path m_root = m_temp.path();
};

TEST_F(CliPortTest, DocumentIsMadeAbsolute) {
    std::ostringstream out;
    // The relative path is resolved against the process's current directory, not against m_root,
    // and "sub/.." is collapsed without "sub" having to exist.
    qv::cli::CliPort port("sub/../doc.xml", std::nullopt, m_root, out);
    EXPECT_EQ(port.chooseExchangeDocument(), fs::current_path() / "doc.xml");
}

TEST_F(CliPortTest, HourTemplateFromTheOptionOrTheFirstSchoolDay) {
    const fs::path document = m_root / "doc.xml";
    // The file is written in binary mode so its bytes reach the parser unchanged. The first
    // school-day record has a single item padded with spaces and a newline; the second has the
    // items "T" and "Tarde".
    std::ofstream(document, std::ios::binary)
        << "<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"JORNADAS_ESCOLARES\">"
           "<grupo_datos><dato> Mañana \n</dato></grupo_datos>"
           "<grupo_datos><dato>T</dato><dato>Tarde</dato></grupo_datos>"
           "</grupo_datos></BLOQUE_DATOS></SERVICIO>";
    struct Case {
        std::optional<std::string> option;
        std::string key;  // ANSI
        std::string said;
    };
    // Without an option, " Mañana \n" is trimmed to "Mañana" and returned as its ANSI bytes, and
    // the message says it came from the document. An option is trimmed ("  T\t" becomes "T") and
    // need not be in the document ("Ñ" is not). The message echoes the UTF-8 text while the key is
    // the single ANSI byte.
    const Case cases[] = {
        // The dialog lists every record's item 0, the first one even with a single item.
        {std::nullopt,
         "Ma\xF1"
         "ana",
         "Plantilla horaria: 'Mañana' (la primera jornada del documento)\n"},
        {std::string("  T\t"), "T", "Plantilla horaria: 'T'\n"},
        {std::string("Ñ"), "\xD1", "Plantilla horaria: 'Ñ'\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        // A new stream and port for each case, so out.str() holds that case's message only.
        qv::cli::CliPort port(document, c.option, m_root, out);
        EXPECT_EQ(port.chooseHourTemplate(document), c.key);
        EXPECT_EQ(out.str(), c.said);
    }
}

TEST_F(CliPortTest, TheDefaultKeyComesFromTheDocumentTheRunLoaded) {
    // The run has the document in memory already; parsing the file again would double the time
    // and memory of a district's document. The file is gone: only the loaded one can answer.
    auto cargado = std::make_unique<qv::XmlDocument>();
    cargado->loadXml(
        "<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"JORNADAS_ESCOLARES\">"
        "<grupo_datos><dato>M</dato><dato>Mañana</dato></grupo_datos>"
        "</grupo_datos></BLOQUE_DATOS></SERVICIO>");
    std::ostringstream out;
    // The last argument hands the port the already loaded document. The path given below does not
    // exist, so "M" can only come from cargado; "M" is item 0 of the record, not its name
    // "Mañana".
    qv::cli::CliPort port(m_root / "doc.xml", std::nullopt, m_root, out, &cargado);
    EXPECT_EQ(port.chooseHourTemplate(m_root / "ya-no-existe.xml"), "M");
    EXPECT_EQ(out.str(), "Plantilla horaria: 'M' (la primera jornada del documento)\n");
}

TEST_F(CliPortTest, TeacherDataListsTheIncompleteTeachers) {
    // The rows are written in ANSI, and the port reads them back when completeTeacherData() runs.
    qv::TableWriter proft(m_root / "PROFT.DBF", qv::tablas::PROFT, qv::localToday());
    // Table values are ANSI (Windows-1252).
    const char* const rows[][4] = {
        {"GAR",
         "Garc\xED"
         "a P\xE9"
         "rez",
         "123", "01/09/2020"},
        {"LOP",
         "L\xF3"
         "pez",
         "", "01/09/2021"},
        {"RUI", "Ruiz", "77", ""},
    };
    // GAR has all four fields. LOP lacks X_EMPLEADO and RUI lacks F_TOMAPOS, so those two should
    // be listed.
    for (const auto& row : rows) {
        proft.append();
        proft.setString("ABREV", row[0]);
        proft.setString("NOMBRE", row[1]);
        proft.setString("X_EMPLEADO", row[2]);
        proft.setString("F_TOMAPOS", row[3]);
    }
    proft.replace();

    std::ostringstream out;
    qv::cli::CliPort port(m_root / "doc.xml", std::nullopt, m_root, out);
    port.completeTeacherData();
    // Only the incomplete rows appear, as ABREV and NOMBRE, with the ANSI name printed as UTF-8.
    EXPECT_EQ(out.str(), "Profesores sin todos los datos en PROFT:\nLOP López\nRUI Ruiz\n");
    // The main window counts as open until closeMainWindow() is called.
    EXPECT_FALSE(port.closedMainWindow());
    port.closeMainWindow();
    EXPECT_TRUE(port.closedMainWindow());
}

TEST(CliOptions, ReadsTheTwoRunsAndNothingElse) {
    using Action = qv::cli::CliOptions::Action;
    const auto exportar = qv::cli::parseCliOptions({"exportar", "a.xml", "--plantilla", "2"});
    ASSERT_TRUE(exportar);
    EXPECT_EQ(exportar->action, Action::exportar);
    EXPECT_EQ(exportar->file, "a.xml");
    EXPECT_EQ(exportar->plantilla, std::optional<std::string>("2"));
    // The option may come before the file name, and the result is the same.
    const auto before = qv::cli::parseCliOptions({"exportar", "--plantilla", "2", "a.xml"});
    ASSERT_TRUE(before);
    EXPECT_EQ(before->file, "a.xml");
    const auto importar = qv::cli::parseCliOptions({"importar", "b.xml"});
    ASSERT_TRUE(importar);
    EXPECT_EQ(importar->action, Action::importar);
    EXPECT_FALSE(importar->plantilla);
    // Giving --plantilla twice is rejected, not resolved by keeping one of them.
    EXPECT_FALSE(
        qv::cli::parseCliOptions({"exportar", "a.xml", "--plantilla", "1", "--plantilla", "2"}));
    // The action word is matched case-sensitively.
    EXPECT_FALSE(qv::cli::parseCliOptions({"EXPORTAR", "a.xml"}));
}

}  // namespace
