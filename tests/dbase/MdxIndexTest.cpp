// The production index: numeric keys, the file's bytes, and the B-tree of a large tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "TableTestSupport.h"
#include "WriteTable.h"
#include "dbase/Bcd.h"
#include "dbase/MdxIndex.h"
#include "dbase/Table.h"
#include "dbase/TableReader.h"
#include "platform/Error.h"

namespace qv {
namespace {

using prueba::CarpetaTemporal;
using test::Bytes;

std::string hex(std::string_view bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out;
}

// --- BCD keys ------------------------------------------------------------------------------

struct BcdCase {
    const char* text;
    const char* key;  // the 12 bytes in hex
    const char* back;
};

class BcdTest : public ::testing::TestWithParam<BcdCase> {};

// The decoded text is the normalized form, not the input. For example, "20.50" comes back as
// "20.5" and "-0.0000" as "0", leading blanks are dropped, and equal numbers give equal keys.
TEST_P(BcdTest, EncodesAsTheFormatDescribes) {
    auto key = bcdFromDecimal(GetParam().text);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(hex(*key), GetParam().key);
    EXPECT_EQ(bcdToDecimal(*key), GetParam().back);
}

INSTANTIATE_TEST_SUITE_P(
    Values, BcdTest,
    ::testing::Values(BcdCase{"5", "350550000000000000000000", "5"},
                      BcdCase{"-3", "358530000000000000000000", "-3"},
                      BcdCase{"0.25", "340925000000000000000000", "0.25"},
                      BcdCase{"0.05", "330550000000000000000000", "0.05"},
                      BcdCase{"20.5", "360D20500000000000000000", "20.5"},
                      BcdCase{"20.50", "360D20500000000000000000", "20.5"},
                      BcdCase{"120", "370912000000000000000000", "120"},
                      BcdCase{"0", "340100000000000000000000", "0"},
                      BcdCase{"-0.0000", "340100000000000000000000", "0"},
                      BcdCase{"", "340100000000000000000000", "0"},
                      BcdCase{"        540", "370954000000000000000000", "540"},
                      BcdCase{"1234567890.1234", "3E3912345678901234000000", "1234567890.1234"},
                      BcdCase{"-2147483648", "3EA921474836480000000000", "-2147483648"}));

// Each text must give no key at all, not a partial one: a lone sign or point, a second point, an
// exponent and an inner blank are all rejected.
TEST(Bcd, RejectsWhatIsNotADecimalNumber) {
    for (const char* text : {"abc", "1.2.3", "-", ".", "1e5", "12 3"}) {
        EXPECT_FALSE(bcdFromDecimal(text).has_value()) << text;
    }
}

TEST(Bcd, KeysOrderAsTheirNumbers) {
    const std::vector<double> values{-1000, -20.5, -3, -0.25, -0.05, 0,   0.05, 0.25,
                                     0.5,   1,     5,  9.99,  20.5,  100, 120,  1e9};
    // Every ordered pair is checked, each value with itself included. std::to_string gives six
    // decimals, so texts such as "-20.500000" and "1000000000.000000" also test trailing zeros and
    // ten integer digits. compareBcd must return exactly -1, 0 or 1, not just the right sign.
    for (double a : values) {
        for (double b : values) {
            auto ka = bcdFromDecimal(std::to_string(a));
            auto kb = bcdFromDecimal(std::to_string(b));
            ASSERT_TRUE(ka && kb);
            int expected = a < b ? -1 : (a > b ? 1 : 0);
            EXPECT_EQ(compareBcd(*ka, *kb), expected) << a << " vs " << b;
        }
    }
}

// --- an independent reader of the tree -----------------------------------------------------

std::uint32_t u32(const std::string& b, size_t at) {
    // Reads four bytes little-endian. The top byte is widened to uint32 before the shift by 24,
    // because shifting a promoted int that far could reach its sign bit.
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
           static_cast<unsigned char>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Collects what walkNode sees: every leaf entry as key and record number from left to right, the
// leaf pages in the order reached, and the number of levels.
struct Walk {
    std::vector<std::pair<std::string, std::uint32_t>> leafEntries;  // in tree order
    std::vector<std::uint32_t> leafPages;
    int depth = 0;
};

// Reads a node as the format page describes: count, entries of pointer + key + padding, and
// after the last entry the right-most child (non-zero: branch) or 0 (leaf). Returns the largest
// key below it and checks each branch key is the largest key of its child's subtree.
std::string walkNode(const std::string& file, std::uint32_t page, int keyLength, int level,
                     Walk& walk) {
    // An entry is a 4-byte pointer plus the key rounded up to a multiple of 4: key length 12 gives
    // 16 bytes, and key length 6 gives 12.
    const int item = 4 + (keyLength + 3) / 4 * 4;
    // A node starts at its page number times 512 and spans 1024 bytes; the guard records a failure
    // and returns rather than read past the end of the file.
    const size_t base = size_t{page} * 512;
    EXPECT_LE(base + 1024, file.size());
    if (base + 1024 > file.size()) {
        return {};
    }
    const std::uint32_t n = u32(file, base);
    // The count word, the 8 bytes before the first entry and the 4-byte word after the last entry
    // must fit in 1024 bytes, which allows at most 84 entries of 12 bytes.
    EXPECT_LE(8 + n * item + 4, 1024u);
    const std::uint32_t after = u32(file, base + 8 + n * item);
    // depth ends one above the deepest level visited, so a lone root leaf counts as depth 1.
    walk.depth = std::max(walk.depth, level + 1);
    std::string largest;
    if (after == 0) {
        walk.leafPages.push_back(page);
        for (std::uint32_t i = 0; i < n; ++i) {
            size_t at = base + 8 + i * item;
            std::string key = file.substr(at + 4, keyLength);
            walk.leafEntries.emplace_back(key, u32(file, at));
            for (size_t pad = at + 4 + keyLength; pad < at + item; ++pad) {
                EXPECT_EQ(file[pad], '\0');
            }
            largest = key;
        }
        // Nothing after the last entry: stale bytes would make it a branch for every reader.
        for (size_t z = base + 8 + n * item; z < base + 1024; ++z) {
            EXPECT_EQ(file[z], '\0') << "leaf page " << page << " byte " << (z - base);
        }
        return largest;
    }
    // A branch must hold fewer entries than a leaf may: with 16-byte entries, (1024-12)/16 is 63,
    // so a branch has at most 62 keyed children plus the right-most one.
    EXPECT_LT(n, static_cast<std::uint32_t>((1024 - 12) / item));
    for (std::uint32_t i = 0; i < n; ++i) {
        size_t at = base + 8 + i * item;
        std::string key = file.substr(at + 4, keyLength);
        // Keyed children are walked left to right before the right-most child, so leafEntries and
        // leafPages come out in tree order. Each branch key must equal, byte for byte, the largest
        // key found under its child.
        std::string childMax = walkNode(file, u32(file, at), keyLength, level + 1, walk);
        EXPECT_EQ(hex(key), hex(childMax)) << "branch page " << page << " entry " << i;
    }
    // The right-most child has no key in this node; its largest key becomes this node's largest,
    // which the parent checks in turn.
    return walkNode(file, after, keyLength, level + 1, walk);
}

Walk walkTag(const std::string& file, int tagNumber) {
    // Tag entries are 32 bytes apiece from offset 544, and an entry's first word is the page of
    // the tag header. In that header, the first word is the root page and the 16-bit little-endian
    // value at offset 12 is the key length.
    const size_t entry = 544 + 32 * size_t(tagNumber);
    const std::uint32_t headerPage = u32(file, entry);
    const size_t h = size_t{headerPage} * 512;
    const int keyLength = static_cast<unsigned char>(file[h + 12]) | file[h + 13] << 8;
    Walk walk;
    walkNode(file, u32(file, h), keyLength, 0, walk);
    // The tag header's words at 248 and 252 must name the first and last leaf reached. The page
    // count at file offset 32 must match the file length in 512-byte pages.
    if (!walk.leafPages.empty()) {
        EXPECT_EQ(u32(file, h + 248), walk.leafPages.front());
        EXPECT_EQ(u32(file, h + 252), walk.leafPages.back());
    }
    EXPECT_EQ(u32(file, 32) * 512u, file.size());
    return walk;
}

std::vector<std::uint32_t> recordsOf(const Walk& walk) {
    std::vector<std::uint32_t> records;
    for (const auto& e : walk.leafEntries) {
        records.push_back(e.second);
    }
    return records;
}

// --- the file written for DIASHORAST2 -----------------------------------------------------

std::vector<FieldDef> diasHorasFields() {
    return {textField("DIHO", 10),     textField("CODDIHO", 10),  textField("DIA", 20),
            textField("TEXTODIA", 20), textField("HORA", 8),      textField("TEXTOHOR", 15),
            textField("HORADESDE", 8), textField("HORAHASTA", 8), textField("MINUTOS", 8),
            integerField("ORDEN")};
}

// Header, tag table, tag header and an empty root leaf, from the published offsets.
Bytes expectedMdx(std::uint32_t pages, bool keysExist) {
    // pages is the file length in 512-byte pages and is also stored at offset 32; keysExist
    // changes one byte of the tag header. The tag header at page 4 gives page 6 as root, first
    // leaf and last leaf, so the single leaf starts at byte 3072.
    Bytes b(size_t{pages} * 512);
    b.u8(0, 2).u8(1, 126).u8(2, 12).u8(3, 11).text(4, "DIASHORA");
    b.u16(20, 2).u16(22, 1024).u8(24, 1).u8(25, 0x30).u8(26, 0x20).u8(27, 0);
    b.u16(28, 1).u8(30, 2).u8(31, 0x57).u32(32, pages).u32(36, 0).u32(40, 0);
    b.u8(44, 126).u8(45, 12).u8(46, 11);
    b.u8(529, 1);
    // tag 1
    b.u32(544, 4).text(548, "ORDEN").u8(559, 0x10).u8(563, 0x02).u8(564, 'N');
    // tag header at page 4
    const size_t h = 4 * 512;
    b.u32(h + 0, 6).u32(h + 4, 2).u8(h + 8, 0x10).u8(h + 9, 'N').u8(h + 11, 0x57);
    b.u16(h + 12, 12).u16(h + 14, 63).u16(h + 16, 0).u16(h + 18, 16).u8(h + 20, 3);
    b.text(h + 24, "ORDEN").u8(h + 246, keysExist ? 1 : 0);
    b.u32(h + 248, 6).u32(h + 252, 6).u8(h + 257, 126).u8(h + 258, 12).u8(h + 259, 11);
    b.u8(h + 480, 1);
    return b;
}

// With no rows the index is still a whole 8-page file with an empty leaf. In the table, byte 28 of
// the header must be 1, and of the ten 32-byte field descriptors only the tenth has byte 31 set.
TEST(MdxLayout, EmptyTagFileMatchesThePublishedLayoutByteForByte) {
    CarpetaTemporal folder;
    test::writeTable(folder.path(), "DIASHORAST2.DBF", diasHorasFields(), {}, {{"ORDEN", "ORDEN"}});
    std::string dbf = prueba::leerArchivo(folder / "DIASHORAST2.DBF");
    EXPECT_EQ(dbf[28], 1);
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(dbf[32 + 32 * f + 31], f == 9 ? 1 : 0) << "field " << f;
    }
    std::string actual = prueba::leerArchivo(folder / "DIASHORAST2.MDX");
    std::string expected = expectedMdx(8, false).str();
    EXPECT_EQ(actual, expected) << test::firstDifference(actual, expected);
}

// The values go to records 1 to 7, so key order is -5 (7), 0 (6), 480 (2, 5), 540 (1, 3), 600 (4);
// equal keys keep record order. Each leaf entry is 16 bytes, starting at offset 8 of page 6, with
// the record number first and the key after it.
TEST(MdxLayout, RowsAreKeptInKeyOrderWithEqualKeysByRecordNumber) {
    CarpetaTemporal folder;
    std::vector<test::TextRow> rows;
    for (int value : {540, 480, 540, 600, 480, 0, -5}) {
        rows.push_back({{"ORDEN", std::to_string(value)}, {"DIHO", std::to_string(value)}});
    }
    test::writeTable(folder.path(), "DIASHORAST2.DBF", diasHorasFields(), rows,
                     {{"ORDEN", "ORDEN"}});
    std::string actual = prueba::leerArchivo(folder / "DIASHORAST2.MDX");
    Bytes expected = expectedMdx(8, true);
    const size_t leaf = 6 * 512;
    const std::pair<std::uint32_t, const char*> entries[] = {
        {7, "\x35\x85\x50"}, {6, "\x34\x01"},     {2, "\x37\x09\x48"}, {5, "\x37\x09\x48"},
        {1, "\x37\x09\x54"}, {3, "\x37\x09\x54"}, {4, "\x37\x05\x60"}};
    expected.u32(leaf, 7);
    for (size_t i = 0; i < 7; ++i) {
        expected.u32(leaf + 8 + i * 16, entries[i].first)
            .text(leaf + 12 + i * 16, entries[i].second);
    }
    EXPECT_EQ(actual, expected.str()) << test::firstDifference(actual, expected.str());

    // Editing a key moves the row in the file's index too.
    Table table(folder.path(), "DIASHORAST2.DBF");
    table.open(OpenMode::Shared);
    // Record 4 holds 600; after post, setting it to 1 must move it between 0 and the first 480,
    // which gives the order checked below.
    table.setRecNo(4);
    ASSERT_EQ(table.asString("DIHO"), "600");
    table.edit();
    table.setString("ORDEN", "1");
    table.post();
    Walk walk = walkTag(prueba::leerArchivo(folder / "DIASHORAST2.MDX"), 0);
    EXPECT_EQ(recordsOf(walk), (std::vector<std::uint32_t>{7, 6, 4, 2, 5, 1, 3}));
}

TEST(MdxLayout, HundredsOfRowsMakeAMultiLevelTreeInTableOrder) {
    CarpetaTemporal folder;
    // (i*37)%101 - 20 spans -20 to 80, so 400 rows share at most 101 distinct keys and runs of
    // equal keys cross leaf boundaries.
    const int rows = 400;
    std::vector<test::TextRow> values;
    for (int i = 0; i < rows; ++i) {
        values.push_back({{"ORDEN", std::to_string((i * 37) % 101 - 20)}});  // many equal keys
    }
    test::writeTable(folder.path(), "DIASHORAST2.DBF", diasHorasFields(), values,
                     {{"ORDEN", "ORDEN"}});
    std::string file = prueba::leerArchivo(folder / "DIASHORAST2.MDX");
    Walk walk = walkTag(file, 0);
    EXPECT_EQ(walk.depth, 2);
    ASSERT_EQ(walk.leafEntries.size(), static_cast<size_t>(rows));
    // Each entry must rise above the previous one by key, or by record number when the keys are
    // equal.
    for (size_t i = 1; i < walk.leafEntries.size(); ++i) {
        int c = compareBcd(walk.leafEntries[i - 1].first, walk.leafEntries[i].first);
        EXPECT_TRUE(c < 0 ||
                    (c == 0 && walk.leafEntries[i - 1].second < walk.leafEntries[i].second))
            << "entry " << i;
    }
    // Each entry keys the row it points to.
    const TableReader table(folder.path(), "DIASHORAST2.DBF", OpenMode::Shared);
    // Record numbers count from 1 and reader rows from 0, hence the minus one. Each decoded key
    // must equal the row's ORDEN as the reader formats it.
    for (const auto& e : walk.leafEntries) {
        ASSERT_EQ(bcdToDecimal(e.first), table.asString(static_cast<int>(e.second) - 1, "ORDEN"));
    }
}

// The index is built directly, with no table. 9000 six-byte keys give 12-byte entries, at most 84
// per page, so there are over a hundred leaves. That is more than walkNode lets one branch
// address, which forces a third level.
TEST(MdxBuild, ThousandsOfKeysMakeThreeLevels) {
    mdx::IndexFile index;
    index.tableName = "BIG";
    index.created = test::fixedDay();
    mdx::Tag tag;
    tag.name = "K";
    tag.expression = "K";
    tag.keyType = 'C';
    tag.keyLength = 6;
    tag.created = test::fixedDay();
    index.tags.push_back(tag);
    std::vector<mdx::Entry> entries;
    for (std::uint32_t r = 1; r <= 9000; ++r) {
        char key[8];
        // (r*7919)%4000 gives each key two or three times, and the zero padding makes text order
        // equal numeric order.
        std::snprintf(key, sizeof key, "%06u", (r * 7919) % 4000);
        entries.push_back({key, r});
    }
    // The entries are sorted before build, and the walk must return them unchanged, key and record
    // number alike.
    mdx::sortEntries('C', entries);
    std::string file = mdx::build(index, {entries}, test::fixedDay());
    Walk walk = walkTag(file, 0);
    EXPECT_EQ(walk.depth, 3);
    ASSERT_EQ(walk.leafEntries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(walk.leafEntries[i].first, entries[i].key);
        ASSERT_EQ(walk.leafEntries[i].second, entries[i].recordNumber);
    }
}

// Records 1 to 6 sort byte-wise as B (3), Zoe (5), a (4), b (1, 6), then the name led by byte 0xC9
// (2). Upper case comes before lower, the high byte comes last, and neither case nor accents are
// folded.
TEST(MdxLayout, CharacterKeysSortByteWiseAndTagsFormANameTree) {
    CarpetaTemporal folder;
    std::vector<test::TextRow> rows;
    for (const char* name : {"b", "\xC9lida", "B", "a", "Zoe", "b"}) {
        rows.push_back({{"NOMBRE", name}});
    }
    test::writeTable(folder.path(), "T.DBF",
                     {textField("NOMBRE", 6), integerField("N"), textField("Z", 2)}, rows,
                     {{"ORDEN", "N"}, {"BNOMBRE", "NOMBRE"}, {"ZZ", "Z"}});
    std::string file = prueba::leerArchivo(folder / "T.MDX");
    // Threads: ORDEN is the root (1); BNOMBRE sorts lower (left, 2), ZZ higher (right, 3).
    EXPECT_EQ(file[544 + 16], 2);
    EXPECT_EQ(file[544 + 17], 3);
    EXPECT_EQ(file[544 + 18], 0);
    EXPECT_EQ(file[576 + 18], 1);
    EXPECT_EQ(file[608 + 18], 1);
    // Tag entries are 32 bytes from 544, so 576 is BNOMBRE's entry, whose byte 20 must be 'C' for
    // its text key.
    EXPECT_EQ(file[576 + 20], 'C');
    Walk walk = walkTag(file, 1);
    EXPECT_EQ(recordsOf(walk), (std::vector<std::uint32_t>{3, 5, 4, 1, 6, 2}));
    std::string dbf = prueba::leerArchivo(folder / "T.DBF");
    // All three fields are keyed by a tag, so all three descriptors have byte 31 set.
    EXPECT_EQ(dbf[32 + 31], 1);
    EXPECT_EQ(dbf[64 + 31], 1);
    EXPECT_EQ(dbf[96 + 31], 1);
}

// Three numeric tags and no entries make a small undamaged file to start each round from. The
// generator is seeded, so every run damages the same bytes.
TEST(MdxParse, RandomlyDamagedIndexesGiveTagsOrATableErrorNeverACrash) {
    mdx::IndexFile index;
    index.tableName = "T";
    index.created = test::fixedDay();
    for (const char* name : {"ORDEN", "B", "Z"}) {
        mdx::Tag tag;
        tag.name = name;
        tag.expression = name;
        tag.keyType = 'N';
        tag.keyLength = 12;
        index.tags.push_back(tag);
    }
    const std::string pristine = mdx::build(index, {}, test::fixedDay());
    std::mt19937 random(7);
    int parsed = 0;
    int refused = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = pristine;
        int flips = 1 + static_cast<int>(random() % 6);
        for (int f = 0; f < flips; ++f) {
            // Mostly the file header and tag table, sometimes a tag header.
            size_t at = random() % 4 == 0 ? 2048 + random() % 1024 : random() % 2048;
            bytes[at] = static_cast<char>(random() % 256);
        }
        // One round in six also truncates the file to a length from 0 up to its full size.
        if (random() % 6 == 0) {
            bytes.resize(random() % (bytes.size() + 1));
        }
        // The bytes are copied into a heap buffer of exactly their size, so any read past the end
        // falls outside the allocation rather than into the string's spare capacity or terminator.
        std::unique_ptr<char[]> exact(new char[bytes.size()]);
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        try {
            mdx::IndexFile read = mdx::parse(std::string_view(exact.get(), bytes.size()), "T.MDX");
            // A parse that succeeds must report at most 47 tags. Any other exception than
            // TableError escapes the loop and fails the test.
            EXPECT_LE(read.tags.size(), 47u);
            ++parsed;
        } catch (const TableError&) {
            ++refused;
        }
    }
    // Both outcomes must occur at least once, so the damage neither always passes nor always
    // fails.
    EXPECT_GT(parsed, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace qv
