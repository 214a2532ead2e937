// Tables the engine writes, read back by independent programs: Python's dbfread and
// python3-dbf for the rows, Perl's XBase (index_dump) for the production index.
#include <gtest/gtest.h>

#include <unistd.h>

#include "TableTestSupport.h"
#include "dbase/TableWriter.h"
#include "support/ContenidoDeArchivo.h"
#include "support/Herramientas.h"
#include "support/Proceso.h"

namespace qv {
namespace {

using prueba::CarpetaTemporal;
using prueba::kPython;

// Appends 2>&1 so the tool's error text lands in the same captured string that the ASSERTs print
// when the exit status, returned through STATUS, is not zero.
std::string runCapturing(const std::string& command, int& status) {
    const prueba::Salida s = prueba::ejecutarEnShell(command + " 2>&1");
    status = s.estado;
    return s.salida;
}

// Helper scripts and Pascal sources live under tests/tools in the source tree, found through
// TM_SOURCE_DIR rather than the working directory.
std::string tool(const char* name) {
    return std::string(TM_SOURCE_DIR) + "/tests/tools/" + name;
}

// Skips instead of failing when either Python module is missing, so the suite still passes on
// machines without them.
TEST(TableReaders, DbfreadAndPythonDbfReadEveryFieldNameTypeAndValue) {
    if (!prueba::hayPython("dbfread, dbf")) {
        return prueba::faltaHerramienta("python3-dbfread / python3-dbf");
    }
    CarpetaTemporal folder;
    {
        // The writer lives only in this block, so the tables exist on disk before the readers run.
        TableWriter table(folder / "PROFT.DBF",
                          {"PROFT",
                           {textField("ABREV", 4), textField("NOMBRE", 12), integerField("DNI"),
                            floatField("HORAS"), logicalField("ACTIVO")},
                           {}},
                          localToday());
        // Row 1 fills every field; NOMBRE is 17 characters, so the readers should see only its
        // first 12, "Muñoz Pérez,".
        table.append();
        table.setString("ABREV", "\xC1NG");
        table.setString("NOMBRE", "Mu\xF1oz P\xE9rez, Jos\xE9");  // longer than 12
        table.setInteger("DNI", 12345678);
        table.setFloat("HORAS", 2.5);
        table.setBoolean("ACTIVO", true);
        // Row 2 sets ABREV only, so every other field should come back null.
        table.append();
        table.setString("ABREV", "B");
        // Row 3 covers a negative integer, a negative fraction, false, and text whose leading
        // spaces must survive.
        table.append();
        table.setString("ABREV", "\xC7\x80");
        table.setString("NOMBRE", "  lead");
        table.setInteger("DNI", -42);
        table.setFloat("HORAS", -0.125);
        table.setBoolean("ACTIVO", false);
        table.replace();
    }
    int status = 0;
    // One script runs both readers and prints a block for each, dbfread first, which is the order
    // the expected text is built in.
    std::string output = runCapturing(std::string(kPython) + " " + tool("dbf_readers.py") + " " +
                                          prueba::comillas((folder / "PROFT.DBF").string()),
                                      status);
    ASSERT_EQ(status, 0) << output;
    std::string expected;
    for (const char* reader : {"dbfread", "dbf"}) {
        std::string r(reader);
        // Integer fields appear as N 11 0 and float fields as N 20 4, whatever the values stored.
        expected += r + " field ABREV C 4 0\n" + r + " field NOMBRE C 12 0\n" + r +
                    " field DNI N 11 0\n" + r + " field HORAS N 20 4\n" + r +
                    " field ACTIVO L 1 0\n";
        // An unset text field reads as null in python3-dbf but as an empty string in dbfread; the
        // other null fields print <null> in both.
        std::string blankText = r == "dbf" ? "<null>" : "";
        expected += r + " row 1 ABREV=ÁNG|NOMBRE=Muñoz Pérez,|DNI=12345678|HORAS=2.5|ACTIVO=True\n";
        expected +=
            r + " row 2 ABREV=B|NOMBRE=" + blankText + "|DNI=<null>|HORAS=<null>|ACTIVO=<null>\n";
        expected += r + " row 3 ABREV=Ç€|NOMBRE=  lead|DNI=-42|HORAS=-0.125|ACTIVO=False\n";
    }
    EXPECT_EQ(output, expected);
}

TEST(TableReaders, PerlXBaseListsTheIndexKeysInAscendingOrderWithRecordNumbers) {
    // mdx_keys.py runs under Python, so Python is checked as well as index_dump.
    if (!prueba::enElPath("index_dump") || !prueba::hayPython()) {
        return prueba::faltaHerramienta("Perl XBase (index_dump)");
    }
    CarpetaTemporal folder;
    // A few hundred rows, so the tag needs branch nodes, with equal and negative keys.
    std::vector<std::pair<int, int>> expected;  // (ORDEN, record number)
    {
        TableWriter table(folder / "DIASHORAST2.DBF",
                          {"DIASHORAST2",
                           {textField("DIHO", 10), textField("HORA", 8), integerField("ORDEN")},
                           {{"ORDEN", "ORDEN"}, {"DIHO", "DIHO"}}},
                          localToday());
        // 300 rows give the ORDEN tag enough keys to need branch nodes.
        for (int i = 1; i <= 300; ++i) {
            // (i*53)%97 cycles every 97 rows, so each key appears up to four times: i=97, 194 and
            // 291 all give 0*15-120 = -120. Residues 0 to 7 give negative keys; i=1 gives
            // 53*15-120 = 675.
            int orden = (i * 53) % 97 * 15 - 120;
            table.append();
            table.setInteger("ORDEN", orden);
            // DIHO is the digit i%7+1 followed by the number i%13+1; i=1 gives "22" and i=12 gives
            // "613".
            table.setString("DIHO", std::to_string(i % 7 + 1) + std::to_string(i % 13 + 1));
            expected.emplace_back(orden, i);
        }
        table.replace();
    }
    // Pairs sort by key and then by record number, so equal keys are expected in ascending record
    // order.
    std::sort(expected.begin(), expected.end());
    int status = 0;
    std::string mdx = prueba::comillas((folder / "DIASHORAST2.MDX").string());
    std::string output = runCapturing(
        std::string(kPython) + " " + tool("mdx_keys.py") + " " + mdx + " ORDEN numeric", status);
    ASSERT_EQ(status, 0) << output;
    std::vector<std::string> want;
    for (const auto& [orden, record] : expected) {
        want.push_back(std::to_string(orden) + " " + std::to_string(record));
    }
    EXPECT_EQ(prueba::lineasDe(output), want);

    // The tag names, and the character tag in byte order.
    output = runCapturing("index_dump " + mdx, status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(prueba::lineasDe(output), (std::vector<std::string>{"DIHO", "ORDEN"}));
    output = runCapturing(
        std::string(kPython) + " " + tool("mdx_keys.py") + " " + mdx + " DIHO character", status);
    ASSERT_EQ(status, 0) << output;
    std::vector<std::pair<std::string, int>> keys;
    for (int i = 1; i <= 300; ++i) {
        std::string key = std::to_string(i % 7 + 1) + std::to_string(i % 13 + 1);
        // Character keys are compared padded with spaces to the field width of 10, just as the
        // field stores them.
        keys.emplace_back(key + std::string(10 - key.size(), ' '), i);
    }
    // std::string compares bytes, so "613" sorts before "62"; this is the byte order the character
    // tag must follow.
    std::sort(keys.begin(), keys.end());
    want.clear();
    for (const auto& [key, record] : keys) {
        want.push_back(key + " " + std::to_string(record));
    }
    EXPECT_EQ(prueba::lineasDe(output), want);
}

// FreePascal and the TDbf unit, as Debian's fp-units-db installs it.
bool freePascalConTDbf() {
    // Both the compiler on the PATH and the installed TDbf unit file are needed; without either,
    // the Pascal tests are skipped.
    return prueba::enElPath("fpc") &&
           ::access("/usr/lib/x86_64-linux-gnu/fpc/3.2.2/units/x86_64-linux/fcl-db/dbf.ppu",
                    R_OK) == 0;
}

// Compiles the Pascal tool SOURCE into FOLDER; the compiler's output, its exit status in STATUS.
std::string compilarHerramientaPascal(const CarpetaTemporal& folder, const char* source,
                                      int& status) {
    // -FE puts the compiled program into FOLDER, where the tests then run it by name without the
    // .pas extension.
    return runCapturing("fpc -O1 -FE" + prueba::comillas(folder.path().string()) + " " +
                            prueba::comillas(tool(source)),
                        status);
}

// Skips when FreePascal or the TDbf unit is missing.
TEST(TableReaders, FreePascalTDbfWalksTheIndexTreeInKeyOrder) {
    if (!freePascalConTDbf()) {
        return prueba::faltaHerramienta("FreePascal with fp-units-db");
    }
    CarpetaTemporal folder;
    int status = 0;
    std::string output = compilarHerramientaPascal(folder, "tdbf_order.pas", status);
    ASSERT_EQ(status, 0) << output;

    std::vector<std::pair<int, int>> expected;
    {
        TableWriter table(
            folder / "DIASHORAST2.DBF",
            {"DIASHORAST2", {textField("DIHO", 10), integerField("ORDEN")}, {{"ORDEN", "ORDEN"}}},
            localToday());
        for (int i = 1; i <= 300; ++i) {
            // (i*41)%89 repeats every 89 rows, so keys from -50 to 830 appear up to four times
            // each; i=89 gives -50 and i=1 gives 360.
            int orden = (i * 41) % 89 * 10 - 50;
            table.append();
            table.setInteger("ORDEN", orden);
            expected.emplace_back(orden, i);
        }
        table.replace();
    }
    std::sort(expected.begin(), expected.end());
    // TDbf looks for the lower-case names on this system.
    std::filesystem::create_directory(folder / "lower");
    std::filesystem::copy_file(folder / "DIASHORAST2.DBF", folder / "lower" / "diashorast2.dbf");
    std::filesystem::copy_file(folder / "DIASHORAST2.MDX", folder / "lower" / "diashorast2.mdx");
    output = runCapturing(prueba::comillas((folder / "tdbf_order").string()) + " " +
                              prueba::comillas((folder / "lower" / "diashorast2.dbf").string()) +
                              " ORDEN",
                          status);
    ASSERT_EQ(status, 0) << output;
    // The tool prints the tag name and then, walking the tree, only the record numbers; the
    // expected order is by key, with ties broken by record number.
    std::vector<std::string> want{"tag ORDEN"};
    for (const auto& entry : expected) {
        want.push_back(std::to_string(entry.second));
    }
    EXPECT_EQ(prueba::lineasDe(output), want);
}

TEST(TableReaders, FreePascalTDbfReadsTheDbase7Tables) {
    if (!freePascalConTDbf()) {
        return prueba::faltaHerramienta("FreePascal with fp-units-db");
    }
    CarpetaTemporal folder;
    int status = 0;
    std::string output = compilarHerramientaPascal(folder, "tdbf_dump.pas", status);
    ASSERT_EQ(status, 0) << output;
    {
        // The tool reports level 7, so these are the dBase 7 tables; Integer and Float fields are
        // expected with size 0, and text with its width.
        TableWriter table(folder / "nivelcan.dbf",
                          {"nivelcan",
                           {integerField("X_OFERTAMATRIG"), textField("NIVEL_ABREV", 5),
                            floatField("PESO"), logicalField("ACTIVO")},
                           {}},
                          localToday());
        table.append();
        table.setInteger("X_OFERTAMATRIG", 3101);
        // Six bytes into a field of five, so TDbf should read back the first five.
        table.setString("NIVEL_ABREV", "1\xBA ESO");  // longer than 5
        table.setFloat("PESO", -2.25);
        table.setBoolean("ACTIVO", true);
        // The second row is left empty and should come back with every field null; the third
        // leaves NIVEL_ABREV unset.
        table.append();
        table.append();
        table.setInteger("X_OFERTAMATRIG", -7);
        table.setFloat("PESO", 1e6);
        table.setBoolean("ACTIVO", false);
        table.replace();
    }
    output = runCapturing(prueba::comillas((folder / "tdbf_dump").string()) + " " +
                              prueba::comillas((folder / "nivelcan.dbf").string()),
                          status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(prueba::lineasDe(output),
              (std::vector<std::string>{
                  "level 7", "field X_OFERTAMATRIG Integer 0", "field NIVEL_ABREV String 5",
                  "field PESO Float 0", "field ACTIVO Boolean 0",
                  "X_OFERTAMATRIG=3101|NIVEL_ABREV=1\xBA ES|PESO=-2.25|ACTIVO=True",
                  "X_OFERTAMATRIG=<null>|NIVEL_ABREV=<null>|PESO=<null>|ACTIVO=<null>",
                  "X_OFERTAMATRIG=-7|NIVEL_ABREV=<null>|PESO=1000000|ACTIVO=False"}));
}

}  // namespace
}  // namespace qv
