// What a golden file is made of: the SHA-256 of a file, its hex and text dumps, and the order in
// which a folder's files are written down.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "golden/Sha256.h"
#include "golden/Volcado.h"
#include "import/Fixtures.h"

namespace qv::prueba {
namespace {

namespace fs = std::filesystem;

// Each piece is fed to update as many times as repeats says, and the same bytes are written to a
// file for sha256DeArchivo, so the streaming digest and the whole-file digest must agree. The
// 56-byte case needs a second block, because 56 bytes plus the 1-byte marker and the 8-byte length
// come to 65, past one 64-byte block. Feeding "aaaaa" 200000 times makes pieces straddle block
// edges, since 5 does not divide 64.
TEST(Sha256, KnownDigestsWhateverThePiecesFedIn) {
    struct Case {
        const char* name;
        std::string piece;
        int repeats;
        const char* digest;  // FIPS 180-4 examples
    };
    const Case cases[] = {
        {"empty", "", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks of padding", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million a, five at a time", "aaaaa", 200000,
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sha256 sha;
        std::string todo;
        for (int i = 0; i < c.repeats; ++i) {
            sha.update(c.piece.data(), c.piece.size());
            todo += c.piece;
        }
        EXPECT_EQ(sha.hex(), c.digest);
        // A new temporary folder for each case, so the file written for one case never carries
        // over to the next.
        CarpetaTemporal carpeta;
        escribirArchivo(carpeta.path() / "f", todo);
        EXPECT_EQ(sha256DeArchivo(carpeta.path() / "f"), c.digest);
    }
}

TEST(Volcado, HexAsXxdShowsIt) {
    // The count of 33 is given explicitly because the literal holds a NUL, and it is split after
    // \x01 so that the 'a' which follows is not read as part of that hex escape.
    const std::string bytes(
        "Quorvane\n\0\x01"
        "abcdefghijklmnopqrstu\\",
        33);
    // 33 bytes give three lines, at offsets 0, 0x10 and 0x20, and the last holds one byte. Its hex
    // column is padded so the ASCII column lines up. Line feed, NUL and 0x01 show as '.', and in
    // this dump the backslash stays as it is.
    EXPECT_EQ(volcadoHex("A.DBF", bytes),
              "== A.DBF (33 bytes)\n"
              "00000000: 5175 6f72 7661 6e65 0a00 0161 6263 6465  Quorvane...abcde\n"
              "00000010: 6667 6869 6a6b 6c6d 6e6f 7071 7273 7475  fghijklmnopqrstu\n"
              "00000020: 5c                                       \\\n");
    // With no bytes, only the heading is written.
    EXPECT_EQ(volcadoHex("VACIA.DBF", ""), "== VACIA.DBF (0 bytes)\n");
}

// In "<a><b>x</b></a>", breaks fall only between '>' and '<', giving "<a>", "<b>x</b>" and "</a>".
// Each piece ends in '\' because the file has no line feed there. The carriage return, the byte
// 0xE9 and the real backslash become \x0d, \xe9 and \x5c, so a real backslash is never confused
// with that end marker. The tab stays raw.
TEST(Volcado, TextBrokenBetweenTagsAndEveryOtherByteSpelledOut) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* dump;
    };
    const Case cases[] = {
        {"lines", "<a>\n\t<b/>\n", "== R.xml (10 bytes)\n<a>\n\t<b/>\n"},
        {"tags on one line, no line feed at the end", "<a><b>x</b></a>",
         "== R.xml (15 bytes)\n<a>\\\n<b>x</b>\\\n</a>\\\n"},
        {"carriage return, Latin-1, backslash", "a\\b\r\n\xe9\n",
         "== R.xml (7 bytes)\na\\x5cb\\x0d\n\\xe9\n"},
        {"empty", "", "== R.xml (0 bytes)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(volcadoTexto("R.xml", c.bytes), c.dump);
    }
}

// Byte order puts "SOLUC.DBF" before "b.dbf" because 'S' (0x53) sorts below 'b' (0x62). The folder
// line "sub/" comes before "sub/x".
TEST(Volcado, FolderInByteOrderOfItsPaths) {
    CarpetaTemporal carpeta;
    fs::create_directories(carpeta.path() / "sub");
    escribirArchivo(carpeta.path() / "b.dbf", "abc");
    escribirArchivo(carpeta.path() / "SOLUC.DBF", "");
    escribirArchivo(carpeta.path() / "sub" / "x", "x");
    EXPECT_EQ(volcadoHexDeCarpeta(carpeta.path()),
              "== SOLUC.DBF (0 bytes)\n"
              "== b.dbf (3 bytes)\n"
              "00000000: 6162 63                                  abc\n"
              "== sub/ (folder)\n"
              "== sub/x (1 bytes)\n"
              "00000000: 78                                       x\n");
    // The digests for "" and "abc" are the same ones the Sha256 test checks.
    EXPECT_EQ(resumenDeCarpeta(carpeta.path()),
              "SOLUC.DBF 0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
              "b.dbf 3 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"
              "sub/ folder\n"
              "sub/x 1 2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881\n");
}

}  // namespace
}  // namespace qv::prueba
