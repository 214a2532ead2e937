// Byte layout of the tables the engine writes, and what it makes of tables other programs wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TableTestSupport.h"
#include "WriteTable.h"
#include "dbase/DbfHeader.h"
#include "dbase/DbfValue.h"
#include "dbase/TableReader.h"
#include "dbase/TableWriter.h"
#include "platform/Error.h"

namespace qv {
namespace {

using prueba::CarpetaTemporal;
using test::Bytes;

// --- size arithmetic ---------------------------------------------------------------------

struct SizeCase {
    // The name becomes the test's suffix through the naming lambda at the end of the
    // instantiation, so it must be a valid gtest identifier.
    const char* name;
    std::vector<FieldDef> fields;
    size_t headerLength;  // main header + descriptors + terminator (+ dBase 7 properties block)
    size_t recordLength;  // deletion flag + widths
};

// Parameterised over SizeCase only; each test body makes its own folder, so cases share no files.
class DbfSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Writes the schema twice into the same file name, first with no rows and then with three, and
// checks the little-endian header and record lengths at bytes 8..11 against the case's arithmetic.
TEST_P(DbfSizeTest, EmptyTableIsHeaderPlusEndMarkerAndEachRowAddsItsLength) {
    const SizeCase& c = GetParam();
    CarpetaTemporal folder;
    test::writeTable(folder.path(), "T.DBF", c.fields);
    std::string bytes = prueba::leerArchivo(folder / "T.DBF");
    // With no rows the file is only the header plus the one-byte end marker, e.g. OneText gives 32
    // + 32 + 1 = 65 header bytes and a 66-byte file.
    ASSERT_EQ(bytes.size(), c.headerLength + 1);
    EXPECT_EQ(bytes.back(), '\x1A');
    // Bytes 8 and 9 are combined low byte first, so a header length of 277 reads as 0x15 0x01.
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8,
              c.headerLength);
    EXPECT_EQ(static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8,
              c.recordLength);
    // At level 7 (version byte 0x04) the 16-byte properties block follows the terminator, so it
    // sits 17 bytes before the end of the header, e.g. 277 - 17 = 260 for NivelcanLevel7; at level
    // IV it is the header's last byte.
    EXPECT_EQ(bytes[c.headerLength - 1 - (bytes[0] == 0x04 ? 16 : 0)], '\x0D');

    // Three rows written as empty brace lists; the file must grow by exactly three record lengths
    // and still end in 0x1A.
    test::writeTable(folder.path(), "T.DBF", c.fields, {{}, {}, {}});
    bytes = prueba::leerArchivo(folder / "T.DBF");
    EXPECT_EQ(bytes.size(), c.headerLength + 3 * c.recordLength + 1);
    // Byte 4 is the low byte of the 32-bit little-endian record count, so three rows read as 3
    // here.
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(bytes.back(), '\x1A');
}

INSTANTIATE_TEST_SUITE_P(
    Schemas, DbfSizeTest,
    ::testing::Values(
        SizeCase{"OneText", {textField("COD", 4)}, 32 + 32 + 1, 1 + 4},
        SizeCase{"Proft",
                 {textField("ABREV", 4), textField("NOMBRE", 40), textField("DEPART", 40),
                  integerField("DNI"), textField("X_EMPLEADO", 10), textField("F_TOMAPOS", 10)},
                 32 + 6 * 32 + 1,
                 1 + 4 + 40 + 40 + 11 + 10 + 10},
        SizeCase{"EveryKind",
                 {textField("A", 1), logicalField("L"), floatField("F"), integerField("I")},
                 32 + 4 * 32 + 1,
                 1 + 1 + 1 + 20 + 11},
        SizeCase{"Asignomt2Level7",
                 {textField("COD", 4), textField("CODLARGO", 8), textField("NOMBRE", 40),
                  textField("MATERIA", 20), textField("OFERTAMATRI", 20), textField("CODTAREA", 12),
                  logicalField("ESTAREA")},
                 68 + 7 * 48 + 1 + 16,
                 1 + 4 + 8 + 40 + 20 + 20 + 12 + 1},
        SizeCase{"NivelcanLevel7",
                 {integerField("X_OFERTAMATRIG"), textField("NIVEL_ABREV", 5),
                  textField("ESTUDIO", 40), floatField("PESO")},
                 68 + 4 * 48 + 1 + 16,
                 1 + 4 + 5 + 40 + 8}),
    [](const auto& info) { return std::string(info.param.name); });

// --- field bytes -------------------------------------------------------------------------

struct ValueCase {
    const char* name;
    FieldDef field;
    // When set, a second field with a long name is added so the table is written at level 7, with
    // the tested field still first in the record.
    bool level7;
    std::function<void(TableWriter&)> set;  // empty: the field is left unset
    std::string stored;                     // the field's bytes in the record
    std::string shown;                      // what asString gives back
};

// Parameterised over ValueCase; each case writes and reads its own one-row table.
class DbfValueTest : public ::testing::TestWithParam<ValueCase> {};

// Writes one row, checks the raw record bytes right after the header (deletion flag, then the
// field), then reopens the file with a reader and checks both the shown text and that the value is
// null exactly when that text is empty.
TEST_P(DbfValueTest, FieldIsStoredAsTheFormatSaysAndReadBack) {
    const ValueCase& c = GetParam();
    CarpetaTemporal folder;
    std::vector<FieldDef> fields{c.field};
    if (c.level7) {
        fields.push_back(textField("A_LONG_FIELD_NAME", 1));
    }
    {
        // The writer lives in its own block so it is destroyed before the file is read back and
        // reopened.
        TableWriter table(folder / "T.DBF", {"T", fields, {}}, test::fixedDay());
        // Append, optional setters, then replace: the same call order every writing test here
        // uses.
        table.append();
        if (c.set) {
            c.set(table);
        }
        table.replace();
    }
    std::string bytes = prueba::leerArchivo(folder / "T.DBF");
    // Level 7 with two fields: 68 + 2 * 48 + 1 + 16 = 181; level IV with one field: 32 + 32 + 1 =
    // 65. The record starts at that offset with its deletion flag.
    size_t headerLength = c.level7 ? 68 + 2 * 48 + 1 + 16 : 32 + 32 + 1;
    // Guards the substr below, which would throw if the file ended before the field's bytes.
    ASSERT_GE(bytes.size(), headerLength + 1 + c.stored.size());
    EXPECT_EQ(bytes[headerLength], ' ');
    EXPECT_EQ(bytes.substr(headerLength + 1, c.stored.size()), c.stored);

    const TableReader table(folder.path(), "T.DBF", OpenMode::Shared);
    EXPECT_EQ(table.asString(0, c.field.name), c.shown);
    // In every case listed, a null value is exactly one whose shown text is empty, so the two
    // checks are tied together.
    EXPECT_EQ(table.isNull(0, c.field.name), c.shown.empty());
}

// Builds a string from raw byte values in the order given; values above 127 wrap into negative
// chars, which still compare equal byte for byte.
std::string be(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) {
        s += static_cast<char>(b);
    }
    return s;
}

// Level IV text is blank-padded and cut to width, N11 integers and N20,4 floats are right-aligned,
// floats keep four decimals (0.12345 -> 0.1235) but show without trailing zeros, and logicals
// store T/F shown as True/False. Level 7 integers are big-endian with the sign bit flipped (42 ->
// 80 00 00 2A, -1 -> 7F FF FF FF); doubles flip the sign bit when positive (2.5 = 40 04.. -> C0
// 04..) and invert every bit when negative; unset binary fields are all zero.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DbfValueTest,
    ::testing::Values(
        ValueCase{"TextPadded", textField("T", 5), false,
                  [](TableWriter& t) { t.setString("T", "abc"); }, "abc  ", "abc"},
        ValueCase{"TextCutToWidth", textField("T", 5), false,
                  [](TableWriter& t) { t.setString("T", "abcdefgh"); }, "abcde", "abcde"},
        ValueCase{"TextLeadingBlanksKept", textField("T", 5), false,
                  [](TableWriter& t) { t.setString("T", " ab"); }, " ab  ", " ab"},
        ValueCase{"TextAnsiBytes", textField("T", 6), false,
                  [](TableWriter& t) { t.setString("T", "\xC1rbol"); }, "\xC1rbol ", "\xC1rbol"},
        ValueCase{"TextEmpty", textField("T", 3), false,
                  [](TableWriter& t) { t.setString("T", ""); }, "   ", ""},
        ValueCase{"TextUnset", textField("T", 3), false, {}, "   ", ""},
        ValueCase{"IntegerN11", integerField("I"), false,
                  [](TableWriter& t) { t.setInteger("I", 42); }, "         42", "42"},
        ValueCase{"IntegerNegative", integerField("I"), false,
                  [](TableWriter& t) { t.setInteger("I", -7); }, "         -7", "-7"},
        ValueCase{"IntegerSmallest", integerField("I"), false,
                  [](TableWriter& t) { t.setInteger("I", -2147483647 - 1); }, "-2147483648",
                  "-2147483648"},
        ValueCase{"IntegerFromText", integerField("I"), false,
                  [](TableWriter& t) { t.setString("I", " 0042 "); }, "         42", "42"},
        ValueCase{"IntegerUnset", integerField("I"), false, {}, std::string(11, ' '), ""},
        ValueCase{"FloatN20Dec4", floatField("F"), false,
                  [](TableWriter& t) { t.setFloat("F", 2.5); }, "              2.5000", "2.5"},
        ValueCase{"FloatWhole", floatField("F"), false,
                  [](TableWriter& t) { t.setFloat("F", 4.0); }, "              4.0000", "4"},
        ValueCase{"FloatNegative", floatField("F"), false,
                  [](TableWriter& t) { t.setFloat("F", -3.0); }, "             -3.0000", "-3"},
        ValueCase{"FloatRounded", floatField("F"), false,
                  [](TableWriter& t) { t.setFloat("F", 0.12345); }, "              0.1235",
                  "0.1235"},
        ValueCase{"FloatUnset", floatField("F"), false, {}, std::string(20, ' '), ""},
        ValueCase{"LogicalTrue", logicalField("L"), false,
                  [](TableWriter& t) { t.setBoolean("L", true); }, "T", "True"},
        ValueCase{"LogicalFalse", logicalField("L"), false,
                  [](TableWriter& t) { t.setBoolean("L", false); }, "F", "False"},
        ValueCase{"LogicalUnset", logicalField("L"), false, {}, " ", ""},
        ValueCase{"Level7IntegerIsBigEndianSignFlipped", integerField("I"), true,
                  [](TableWriter& t) { t.setInteger("I", 42); }, be({0x80, 0x00, 0x00, 0x2A}),
                  "42"},
        ValueCase{"Level7IntegerNegative", integerField("I"), true,
                  [](TableWriter& t) { t.setInteger("I", -1); }, be({0x7F, 0xFF, 0xFF, 0xFF}),
                  "-1"},
        ValueCase{"Level7IntegerUnset", integerField("I"), true, {}, be({0, 0, 0, 0}), ""},
        ValueCase{"Level7DoublePositive", floatField("F"), true,
                  [](TableWriter& t) { t.setFloat("F", 2.5); }, be({0xC0, 0x04, 0, 0, 0, 0, 0, 0}),
                  "2.5"},
        ValueCase{"Level7DoubleNegative", floatField("F"), true,
                  [](TableWriter& t) { t.setFloat("F", -2.5); },
                  be({0x3F, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "-2.5"},
        ValueCase{"Level7DoubleZero", floatField("F"), true,
                  [](TableWriter& t) { t.setFloat("F", 0.0); }, be({0x80, 0, 0, 0, 0, 0, 0, 0}),
                  "0"},
        ValueCase{"Level7DoubleUnset", floatField("F"), true, {}, std::string(8, '\0'), ""},
        ValueCase{"Level7TextStillBlankPadded", textField("T", 4), true,
                  [](TableWriter& t) { t.setString("T", "ab"); }, "ab  ", "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// A number field's text as a reader shows it: the same grammar as the index keys read.
TEST(DbfValueDecimal, PlainFormOrNothing) {
    // Leading blanks, zeros, a plus sign and a leading NUL are dropped, negative zero becomes 0, a
    // missing integer or fraction part is accepted; an empty string, a lone sign or dot, an
    // exponent, two dots or an inner blank give no value.
    const std::vector<std::pair<std::string, std::optional<std::string>>> casos = {
        {"  -003.50", "-3.5"},
        {"+7", "7"},
        {"-0.00", "0"},
        {".5", "0.5"},
        {"5.", "5"},
        {std::string("\0 12 ", 5), "12"},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1e5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"12 3", std::nullopt},
    };
    // The input is streamed into the failure message so a broken case names itself.
    for (const auto& [texto, esperado] : casos) {
        EXPECT_EQ(dbf::normalizedDecimal(texto), esperado) << '"' << texto << '"';
    }
}

// Values that do not fit must raise TableError naming value, field, type and path, rather than
// being cut to the field's width; values that fit in a text field are stored as their decimal
// text.
TEST(DbfValueLimits, NumberTooWideForItsFieldIsRefusedNotCut) {
    CarpetaTemporal folder;
    TableWriter table(folder / "T.DBF", {"T", {floatField("F"), textField("T", 3)}, {}},
                      test::fixedDay());
    table.append();
    const std::string path = (folder / "T.DBF").string();
    try {
        // 1e20 has 21 integer digits, already wider than the 20 characters of an N 20,4 field
        // before its four decimals.
        table.setFloat("F", 1e20);
        FAIL() << "no error";
    } catch (const TableError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "El valor '1e+20' no cabe en el campo F (N 20,4) de la tabla " + path);
    }
    // An integer set into a three-wide text field goes in as its decimal text, and "12345" needs
    // five characters.
    EXPECT_THROW(table.setInteger("T", 12345), TableError);
    // Text that is not a number is refused by a number field rather than stored as blanks.
    EXPECT_THROW(table.setString("F", "doce"), TableError);
    table.setInteger("T", 123);
    // 123 fits the width exactly and is kept as its digits.
    EXPECT_EQ(table.text(0, "T"), "123");
}

// --- byte-for-byte layouts ----------------------------------------------------------------

// dBase IV header from the published description: version 03, date YY-1900 MM DD, count,
// header length, record length, LDID 0x57 at 29, 32-byte descriptors (name 0..10, type 11,
// width 16, decimals 17, MDX flag 31), terminator 0x0D.
Bytes dbase4Header(const std::vector<std::tuple<std::string, char, int, int, bool>>& fields,
                   std::uint32_t count, bool mdx) {
    // One byte for the deletion flag, then each field's width.
    int recordLength = 1;
    for (const auto& f : fields) {
        recordLength += std::get<2>(f);
    }
    Bytes b(32);
    // Version 0x03, then the three date bytes the header comment describes, then the 32-bit record
    // count at 4.
    b.u8(0, 0x03).u8(1, 126).u8(2, 12).u8(3, 11).u32(4, count);
    // Header length is the 32-byte main header, 32 per descriptor and the terminator byte, e.g.
    // four fields give 161.
    b.u16(8, static_cast<unsigned>(32 + 32 * fields.size() + 1)).u16(10, recordLength);
    // Byte 28 is the table's MDX flag, set only when asked; byte 29 is the language driver id.
    b.u8(28, mdx ? 1 : 0).u8(29, 0x57);
    size_t at = 32;
    // Each descriptor starts 32 bytes after the previous one; the tuple's last member is the
    // per-field MDX flag.
    for (const auto& [name, type, width, decimals, indexed] : fields) {
        b.text(at, name).u8(at + 11, type).u8(at + 16, width).u8(at + 17, decimals);
        b.u8(at + 31, indexed ? 1 : 0);
        at += 32;
    }
    // The terminator lands at 32 + 32 * n, which is the header's last byte.
    b.u8(at, 0x0D);
    return b;
}

// Compares the whole file, empty and then with two rows, against the hand-built header so any
// stray byte shows through firstDifference.
TEST(DbfLayout, Dbase4TableMatchesThePublishedLayoutByteForByte) {
    CarpetaTemporal folder;
    const std::vector<FieldDef> schema{textField("ABREV", 4), integerField("DNI"),
                                       logicalField("ACTIVO"), floatField("HORAS")};
    test::writeTable(folder.path(), "T.DBF", schema);
    auto fields =
        std::vector<std::tuple<std::string, char, int, int, bool>>{{"ABREV", 'C', 4, 0, false},
                                                                   {"DNI", 'N', 11, 0, false},
                                                                   {"ACTIVO", 'L', 1, 0, false},
                                                                   {"HORAS", 'N', 20, 4, false}};
    std::string empty = dbase4Header(fields, 0, false).str() + "\x1A";
    std::string actual = prueba::leerArchivo(folder / "T.DBF");
    EXPECT_EQ(actual, empty) << test::firstDifference(actual, empty);

    // The expected file below holds just the two rows appended here and a count of 2.
    TableWriter table(folder / "T.DBF", {"T", schema, {}}, test::fixedDay());
    table.append();
    table.setString("ABREV", "PGR");
    table.setInteger("DNI", 123);
    table.setBoolean("ACTIVO", true);
    table.setFloat("HORAS", 1.5);
    // The second row is appended with no setters, so every field stays unset and the row is all
    // blanks.
    table.append();
    table.replace();
    // Row one: flag, "PGR " (4), DNI right-aligned in 11 (8 blanks + 123), T, HORAS in 20 (14
    // blanks + 1.5000); row two: flag and 4 + 11 + 1 + 20 = 36 blanks.
    std::string rows = " PGR " + std::string(8, ' ') + "123" + "T" + std::string(14, ' ') +
                       "1.5000" + " " + std::string(36, ' ');
    std::string expected = dbase4Header(fields, 2, false).str() + rows + "\x1A";
    actual = prueba::leerArchivo(folder / "T.DBF");
    EXPECT_EQ(actual, expected) << test::firstDifference(actual, expected);
}

// dBase 7 from its published description: 68-byte header with the driver name at 32..63,
// 48-byte descriptors (name 0..31, type 32, width 33, decimals 34, MDX flag 37, autoincrement
// 40..43), terminator, then the field properties structure: six 16-bit counts/starts for
// standard, custom and RI properties, start of data, size; with no properties every start and
// the size point just past its own 16 bytes.
Bytes dbase7Header(const std::vector<std::tuple<std::string, char, int, int>>& fields,
                   std::uint32_t count) {
    // One deletion byte plus each field's width, the same rule as level IV.
    int recordLength = 1;
    for (const auto& f : fields) {
        recordLength += std::get<2>(f);
    }
    // Descriptors begin at 68 and take 48 bytes each, so the terminator follows the last one.
    const size_t terminator = 68 + 48 * fields.size();
    Bytes b(68);
    // Version byte 0x04 marks level 7; the date and count follow as at level IV.
    b.u8(0, 0x04).u8(1, 126).u8(2, 12).u8(3, 11).u32(4, count);
    // The stored header length counts the terminator and the 16-byte properties block, e.g. five
    // fields give 68 + 240 + 1 + 16 = 325.
    b.u16(8, static_cast<unsigned>(terminator + 1 + 16)).u16(10, recordLength);
    b.u8(29, 0x57).text(32, "DBWINUS0");
    size_t at = 68;
    for (const auto& [name, type, width, decimals] : fields) {
        b.text(at, name).u8(at + 32, type).u8(at + 33, width).u8(at + 34, decimals);
        // The autoincrement value at 40..43 stays zero for every field.
        b.u32(at + 40, 0);
        at += 48;
    }
    b.u8(terminator, 0x0D);
    size_t p = terminator + 1;
    // Three count/start pairs for standard, custom and RI properties, each a zero count and a
    // start of 16, then start of data and size, both 16, as the header comment describes.
    b.u16(p + 0, 0).u16(p + 2, 16).u16(p + 4, 0).u16(p + 6, 16).u16(p + 8, 0).u16(p + 10, 16);
    b.u16(p + 12, 16).u16(p + 14, 16);
    return b;
}

TEST(DbfLayout, Dbase7TableMatchesThePublishedLayoutByteForByte) {
    CarpetaTemporal folder;
    const std::vector<FieldDef> schema{integerField("X_OFERTAMATRIG"), textField("NIVEL_ABREV", 5),
                                       textField("ESTUDIO", 12), floatField("PESO"),
                                       logicalField("ACTIVO")};
    test::writeTable(folder.path(), "NIVELCAN.DBF", schema);
    auto fields =
        std::vector<std::tuple<std::string, char, int, int>>{{"X_OFERTAMATRIG", 'I', 4, 0},
                                                             {"NIVEL_ABREV", 'C', 5, 0},
                                                             {"ESTUDIO", 'C', 12, 0},
                                                             {"PESO", 'O', 8, 0},
                                                             {"ACTIVO", 'L', 1, 0}};
    std::string expected = dbase7Header(fields, 0).str() + "\x1A";
    std::string actual = prueba::leerArchivo(folder / "NIVELCAN.DBF");
    ASSERT_EQ(actual, expected) << test::firstDifference(actual, expected);

    TableWriter table(folder / "NIVELCAN.DBF", {"NIVELCAN", schema, {}}, test::fixedDay());
    table.append();
    table.setInteger("X_OFERTAMATRIG", 3001);
    table.setString("NIVEL_ABREV", "ESO");
    // The 22-character text is cut to the field's 12 bytes, "Secundaria o" in the expected row.
    table.setString("ESTUDIO", "Secundaria obligatoria");
    table.setFloat("PESO", -0.5);
    table.setBoolean("ACTIVO", false);
    table.replace();
    // 3001 = 0x00000BB9 -> 80 00 0B B9; -0.5 = BF E0 00.. inverted -> 40 1F FF FF FF FF FF FF
    std::string row = std::string(" ") + be({0x80, 0x00, 0x0B, 0xB9}) + "ESO  " + "Secundaria o" +
                      be({0x40, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + "F";
    // The header now carries a count of 1, followed by the single row and the end marker.
    expected = dbase7Header(fields, 1).str() + row + "\x1A";
    actual = prueba::leerArchivo(folder / "NIVELCAN.DBF");
    EXPECT_EQ(actual, expected) << test::firstDifference(actual, expected);

    // Reading back must undo the sign-flip encodings and return the original values.
    const TableReader reader(folder.path(), "NIVELCAN.DBF", OpenMode::Shared);
    EXPECT_EQ(reader.asInteger(0, "X_OFERTAMATRIG"), 3001);
    EXPECT_EQ(reader.asString(0, "NIVEL_ABREV"), "ESO");
    EXPECT_DOUBLE_EQ(reader.asFloat(0, "PESO"), -0.5);
    EXPECT_FALSE(reader.asBoolean(0, "ACTIVO"));
}

// The level follows from name length alone: ten characters keep version 0x03, eleven switch the
// table to 0x04.
TEST(DbfLayout, LongFieldNameDecidesTheLevel) {
    CarpetaTemporal folder;
    test::writeTable(folder.path(), "A.DBF", {textField("ABCDEFGHIJ", 1)});
    test::writeTable(folder.path(), "B.DBF", {textField("ABCDEFGHIJK", 1)});
    EXPECT_EQ(prueba::leerArchivo(folder / "A.DBF")[0], 0x03);
    EXPECT_EQ(prueba::leerArchivo(folder / "B.DBF")[0], 0x04);
}

// --- damaged and foreign tables -----------------------------------------------------------

// A two-row table COD C4, N N11 (or at level 7 with I) as the engine writes it.
std::string validTable(const CarpetaTemporal& folder, bool level7) {
    // The 12-character name forces level 7. Level IV rows are 1 + 4 + 11 = 16 bytes with a 97-byte
    // header (130-byte file); level 7 rows are 1 + 4 + 4 = 9 with a 181-byte header (200-byte
    // file).
    std::vector<FieldDef> fields{textField("COD", 4), integerField(level7 ? "NUMERO_LARGO" : "N")};
    {
        // Scoped so the writer is destroyed before the file is read.
        TableWriter table(folder / "T.DBF", {"T", fields, {}}, test::fixedDay());
        for (int i = 1; i <= 2; ++i) {
            table.append();
            table.setString("COD", "C" + std::to_string(i));
            // Rows hold C1/1 and C2/2, so any surviving row can be checked by value.
            table.setInteger(level7 ? "NUMERO_LARGO" : "N", i);
        }
        table.replace();
    }
    return prueba::leerArchivo(folder / "T.DBF");
}

struct BrokenCase {
    const char* name;
    bool level7;
    // Mutates the pristine bytes in place before they are written back to T.DBF.
    std::function<void(std::string&)> damage;
    std::string message;  // "%P" stands for the table's path
};

class DbfBrokenHeaderTest : public ::testing::TestWithParam<BrokenCase> {};

// Each case damages the engine's own two-row table, and the open must fail with that case's exact
// message and report the table's path through file().
TEST_P(DbfBrokenHeaderTest, OpenFailsWithAMessageNamingTheFile) {
    const BrokenCase& c = GetParam();
    CarpetaTemporal folder;
    std::string bytes = validTable(folder, c.level7);
    c.damage(bytes);
    prueba::escribirArchivo(folder / "T.DBF", bytes);
    std::string path = (folder / "T.DBF").string();
    std::string expected = c.message;
    // Every message listed contains %P; one without it would make find return npos and replace
    // throw std::out_of_range.
    expected.replace(expected.find("%P"), 2, path);

    try {
        // A temporary that is discarded at once; only the constructor's throw matters.
        TableReader(folder.path(), "T.DBF", OpenMode::Shared);
        FAIL() << "opened a damaged table";
    } catch (const TableError& e) {
        EXPECT_EQ(std::string(e.what()), expected);
        EXPECT_EQ(e.file(), path);
    }
    // The failed open holds nothing: still damaged, but not "en uso".
    try {
        // An exclusive open after the failed shared one must fail for the damage again, not with
        // an "en uso" message left by a handle that was not released.
        TableReader(folder.path(), "T.DBF", OpenMode::Exclusive);
        FAIL() << "opened a damaged table";
    } catch (const TableError& e) {
        EXPECT_EQ(std::string(e.what()).find("en uso"), std::string::npos);
    }
}

// Writes v low byte first, as the header stores its 16-bit lengths; bits above 16 are dropped.
void setU16(std::string& b, size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

// Level IV fixture: header 97 bytes, rows of 16, file 130 bytes.
// Level 7 fixture: header 68 + 2*48 + 1 + 16 = 181 bytes, rows of 9, file 200 bytes.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DbfBrokenHeaderTest,
    ::testing::Values(
        BrokenCase{
            "TooShort", false, [](std::string& b) { b.resize(10); },
            "La tabla %P está dañada: el archivo mide 10 bytes, menos que una cabecera dBase"},
        BrokenCase{"UnknownVersion", false, [](std::string& b) { b[0] = 0x07; },
                   "No se puede abrir %P: no es una tabla dBase (byte de versión 0x07)"},
        BrokenCase{"HeaderLongerThanFile", false, [](std::string& b) { setU16(b, 8, 500); },
                   "La tabla %P está dañada: la longitud de la cabecera (500 bytes) supera el "
                   "tamaño del archivo (130 bytes)"},
        BrokenCase{"HeaderShorterThanMinimum", false, [](std::string& b) { setU16(b, 8, 20); },
                   "La tabla %P está dañada: la longitud de la cabecera (20 bytes) es menor que "
                   "el mínimo de 33"},
        BrokenCase{"CountBeyondFile", false, [](std::string& b) { b[4] = 9; },
                   "La tabla %P está dañada: la cabecera indica 9 filas, pero el archivo (130 "
                   "bytes) solo puede contener 2"},
        BrokenCase{"HugeCount", false, [](std::string& b) { b[4] = b[5] = b[6] = b[7] = '\xFF'; },
                   "La tabla %P está dañada: la cabecera indica 4294967295 filas, pero el archivo "
                   "(130 bytes) solo puede contener 2"},
        BrokenCase{"TruncatedLastRow", false, [](std::string& b) { b.resize(97 + 16 + 10); },
                   "La tabla %P está dañada: la última fila está incompleta"},
        BrokenCase{"NoTerminator", false, [](std::string& b) { b[96] = 'X'; },
                   "La tabla %P está dañada: falta el terminador de la lista de campos"},
        BrokenCase{"ZeroLengthField", false, [](std::string& b) { b[32 + 16] = 0; },
                   "La tabla %P está dañada: el campo COD tiene longitud cero"},
        BrokenCase{"RecordShorterThanFields", false, [](std::string& b) { setU16(b, 10, 10); },
                   "La tabla %P está dañada: la longitud de fila (10 bytes) es menor que la suma "
                   "de los campos (16 bytes)"},
        BrokenCase{"ZeroRecordLength", false, [](std::string& b) { setU16(b, 10, 0); },
                   "La tabla %P está dañada: la longitud de fila (0 bytes) es menor que la suma "
                   "de los campos (16 bytes)"},
        BrokenCase{"NamelessField", false,
                   [](std::string& b) { std::fill(b.begin() + 32, b.begin() + 43, '\0'); },
                   "La tabla %P está dañada: el campo 1 no tiene nombre"},
        BrokenCase{"NoFields", false,
                   [](std::string& b) {
                       // The terminator is moved to offset 32, right after the main header, so no
                       // descriptor precedes it.
                       b[32] = 0x0D;
                       // 33 is the minimum length accepted, so having no fields is the only check
                       // left to fail.
                       setU16(b, 8, 33);
                   },
                   "La tabla %P está dañada: la tabla no tiene campos"},
        BrokenCase{"Level7NoTerminator", true, [](std::string& b) { b[164] = 'X'; },
                   "La tabla %P está dañada: falta el terminador de la lista de campos"},
        BrokenCase{"Level7WrongBinaryWidth", true, [](std::string& b) { b[68 + 48 + 33] = 3; },
                   "La tabla %P está dañada: el campo NUMERO_LARGO de tipo I mide 3 bytes en vez "
                   "de 4"},
        BrokenCase{"Level7TruncatedLastRow", true, [](std::string& b) { b.resize(181 + 9 + 4); },
                   "La tabla %P está dañada: la última fila está incompleta"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the 0x1A byte the level IV file is 129 bytes, still enough for the two 16-byte rows the
// header counts, so the reader must open it normally.
TEST(DbfReading, MissingEndMarkerIsTolerated) {
    CarpetaTemporal folder;
    std::string bytes = validTable(folder, false);
    bytes.pop_back();
    prueba::escribirArchivo(folder / "T.DBF", bytes);
    const TableReader table(folder.path(), "T.DBF", OpenMode::Exclusive);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.asString(1, "COD"), "C2");
}

// Tables as other programs write them: every version byte, both descriptor sizes, deleted rows,
// memo fields, FoxPro's backlink, with and without end marker.
struct ForeignCase {
    // The version byte under test; it decides the level and whether the FoxPro layout is used.
    std::uint8_t version;
    // Whether the 0x1A end marker is appended after the rows.
    bool endMarker;
};

// Parameterised over ForeignCase; every table is built byte by byte rather than through the
// writer.
class DbfForeignTest : public ::testing::TestWithParam<ForeignCase> {};

// Builds a three-record table for each version byte with numeric, float, logical, date and memo
// fields, binary fields at level 7 and FoxPro, and checks how each is shown.
TEST_P(DbfForeignTest, ReadsEveryKnownVersion) {
    const std::uint8_t version = GetParam().version;
    // Level 7 when the low three bits are 4: of the listed versions that is 0x04 and 0x8C (0x8C &
    // 7 = 4).
    const bool level7 = (version & 0x07) == 4;
    const bool fox = version == 0x30 || version == 0x31;
    struct F {
        std::string name;
        char type;
        int width;
        int decimals;
    };
    std::vector<F> fields{{"NAME", 'C', 6, 0}, {"QTY", 'N', 5, 1}, {"RATE", 'F', 8, 3},
                          {"OK", 'L', 1, 0},   {"DAY", 'D', 8, 0}, {"NOTES", 'M', 10, 0}};
    if (level7) {
        fields.push_back({"COUNT", 'I', 4, 0});
        fields.push_back({"VALUE", 'O', 8, 0});
    }
    if (fox) {
        fields.push_back({"COUNT", 'I', 4, 0});
    }
    int recordLength = 1;
    for (const F& f : fields) {
        recordLength += f.width;
    }
    // FoxPro headers carry 263 extra bytes after the terminator, level 7 its 16-byte properties
    // block; e.g. version 0x03 gives 32 + 6 * 32 + 1 = 225.
    const size_t main = level7 ? 68 : 32;
    const size_t descriptor = level7 ? 48 : 32;
    const size_t extra = fox ? 263 : (level7 ? 16 : 0);
    const size_t headerLength = main + descriptor * fields.size() + 1 + extra;
    Bytes b(main);
    // The header claims three records; the test expects only two of them to be counted.
    b.u8(0, version).u8(1, 99).u8(2, 5).u8(3, 17).u32(4, 3);
    // FoxPro tables get language id 0x03, all others 0x57.
    b.u16(8, static_cast<unsigned>(headerLength)).u16(10, recordLength).u8(29, fox ? 0x03 : 0x57);
    size_t at = main;
    for (const F& f : fields) {
        b.text(at, f.name);
        if (level7) {
            b.u8(at + 32, f.type).u8(at + 33, f.width).u8(at + 34, f.decimals);
        } else {
            b.u8(at + 11, f.type).u8(at + 16, f.width).u8(at + 17, f.decimals);
        }
        at += descriptor;
    }
    b.u8(at, 0x0D);
    // With an extra block the header's last byte is 0; without one, headerLength - 1 is the
    // terminator's own offset, so this writes 0x0D there again.
    b.u8(headerLength - 1, extra > 0 ? 0 : 0x0D);
    // Flag, NAME "Ana   " (6), QTY "  2.5" (5), RATE "  -0.125" (8), T, eight DAY digits, then
    // NOTES with a right-aligned 1, which still reads back as empty text.
    std::string row1 = " Ana     2.5  -0.125T20240131         1";
    // The leading '*' marks this record deleted.
    std::string row2 = "*Bea     1.0   1.000F20240101          ";
    // The third record is blank across all 39 bytes of the common fields.
    std::string row3 = std::string(1 + 6 + 5 + 8 + 1 + 8 + 10, ' ');
    if (level7) {
        row1 += be({0x80, 0, 0, 7}) + be({0xC0, 0x04, 0, 0, 0, 0, 0, 0});
        row2 += be({0x80, 0, 0, 8}) + be({0xC0, 0x04, 0, 0, 0, 0, 0, 0});
        // All-zero binary fields are the level 7 null, as in the writer's unset cases.
        row3 += std::string(12, '\0');
    }
    if (fox) {
        row1 += be({7, 0, 0, 0});
        row2 += be({8, 0, 0, 0});
        row3 += be({0xFE, 0xFF, 0xFF, 0xFF});
    }
    std::string bytes = b.str() + row1 + row2 + row3 + (GetParam().endMarker ? "\x1A" : "");
    CarpetaTemporal folder;
    prueba::escribirArchivo(folder / "FOREIGN.DBF", bytes);

    // The lowercase file name and the field name "name" are expected to resolve to FOREIGN.DBF and
    // NAME.
    const TableReader table(folder.path(), "foreign.dbf", OpenMode::Shared);
    // The deleted second record is skipped, so index 1 is the third, blank record: that is why its
    // fields read empty and its FoxPro COUNT reads -2.
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.fields().size(), fields.size());
    EXPECT_EQ(table.asString(0, "name"), "Ana");
    EXPECT_EQ(table.asString(0, "QTY"), "2.5");
    EXPECT_EQ(table.asString(0, "RATE"), "-0.125");
    EXPECT_EQ(table.asString(0, "OK"), "True");
    EXPECT_TRUE(table.asBoolean(0, "OK"));
    // Date fields come back as their stored eight digits, with no reformatting.
    EXPECT_EQ(table.asString(0, "DAY"), "20240131");
    EXPECT_EQ(table.asString(0, "NOTES"), "");
    if (level7) {
        EXPECT_EQ(table.asInteger(0, "COUNT"), 7);
        EXPECT_DOUBLE_EQ(table.asFloat(0, "VALUE"), 2.5);
    }
    if (fox) {
        EXPECT_EQ(table.asInteger(0, "COUNT"), 7);
    }
    EXPECT_EQ(table.asString(1, "NAME"), "");
    EXPECT_EQ(table.asString(1, "QTY"), "");
    EXPECT_TRUE(table.isNull(1, "QTY"));
    EXPECT_EQ(table.asString(1, "OK"), "");
    EXPECT_EQ(table.asString(1, "DAY"), "");
    // A null number read as an integer gives 0 rather than failing.
    EXPECT_EQ(table.asInteger(1, "QTY"), 0);
    if (level7) {
        EXPECT_TRUE(table.isNull(1, "COUNT"));
        EXPECT_TRUE(table.isNull(1, "VALUE"));
    }
    if (fox) {
        EXPECT_EQ(table.asInteger(1, "COUNT"), -2);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, DbfForeignTest,
                         ::testing::Values(ForeignCase{0x02, true}, ForeignCase{0x03, false},
                                           ForeignCase{0x04, true}, ForeignCase{0x30, true},
                                           ForeignCase{0x31, false}, ForeignCase{0x43, true},
                                           ForeignCase{0x63, true}, ForeignCase{0x83, false},
                                           ForeignCase{0x8B, true}, ForeignCase{0x8C, false},
                                           ForeignCase{0xCB, true}, ForeignCase{0xF5, true},
                                           ForeignCase{0xFB, false}),
                         [](const auto& info) {
                             // Suffixes such as V8B; sixteen chars comfortably hold "V" and two
                             // hex digits.
                             char name[16];
                             std::snprintf(name, sizeof name, "V%02X", info.param.version);
                             return std::string(name);
                         });

// Random damage to the header and the first rows: every outcome is either a table that reads
// without error or a TableError, never a crash or a read outside the bytes. Most rounds parse in
// memory; some go through the file and the table object.
TEST(DbfReading, RandomlyDamagedHeadersNeverCrash) {
    // Alternates the level IV and level 7 tables, overwrites one to four bytes and sometimes
    // truncates, and accepts only a clean open or a TableError; both outcomes must happen at least
    // once.
    CarpetaTemporal folder;
    const std::string pristine[2] = {validTable(folder, false), validTable(folder, true)};
    // A fixed seed makes mt19937 produce the same damage in every run, so a failing round can be
    // repeated.
    std::mt19937 random(20261211);
    int opened = 0;
    int refused = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = pristine[round % 2];
        int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f) {
            // Both pristine files are at most 200 bytes, so any byte of either can be hit.
            size_t at = random() % std::min<size_t>(bytes.size(), 200);
            bytes[at] = static_cast<char>(random() % 256);
        }
        if (random() % 5 == 0) {
            // The new length ranges from 0 to the full size, so empty and untouched files are both
            // possible.
            bytes.resize(random() % (bytes.size() + 1));
        }
        try {
            // Since 50 is even, these rounds always start from the level IV table.
            if (round % 50 == 0) {
                prueba::escribirArchivo(folder / "T.DBF", bytes);
                const TableReader table(folder.path(), "T.DBF", OpenMode::Shared);
                // Reads every field of every counted row through the index overloads, so stored
                // widths and offsets are exercised too.
                for (int row = 0; row < table.rowCount(); ++row) {
                    for (int field = 0; field < static_cast<int>(table.fields().size()); ++field) {
                        (void)table.asString(row, field);
                        (void)table.isNull(row, field);
                    }
                }
            } else {
                // Exactly the bytes: a read past the end would leave the buffer.
                std::unique_ptr<char[]> exact(new char[bytes.size()]);
                std::memcpy(exact.get(), bytes.data(), bytes.size());
                std::string_view file(exact.get(), bytes.size());
                // parseHeader either throws TableError or returns counts and offsets that the
                // loops below rely on to stay inside the buffer.
                dbf::Header header = dbf::parseHeader(file, "T.DBF");
                for (std::uint32_t r = 0; r < header.recordCount; ++r) {
                    // If a record started past the end, string_view::substr would throw
                    // std::out_of_range, which the TableError handler does not catch, so the test
                    // would fail.
                    std::string_view record = file.substr(
                        header.headerLength + size_t{r} * header.recordLength, header.recordLength);
                    // A shorter record means the header promised rows the bytes do not hold.
                    ASSERT_EQ(record.size(), header.recordLength);
                    for (const dbf::Field& field : header.fields) {
                        // Each field must lie wholly inside its record before its bytes are
                        // decoded.
                        ASSERT_LE(size_t(field.offset + field.width), record.size());
                        (void)dbf::displayText(field, record.substr(field.offset, field.width));
                    }
                }
            }
            ++opened;
        } catch (const TableError&) {
            ++refused;
        }
    }
    // Requiring both outcomes shows the damage reaches the reject paths and still leaves some
    // readable tables.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace qv
