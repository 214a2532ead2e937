/*
 * Checks the path helpers: programFolder against the build's binary folder, findFile's
 * case-insensitive lookup with its tie-breaking and fallback, and fileExists's restriction to
 * regular files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Paths.h"
#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"

using namespace qv;
namespace fs = std::filesystem;

using qv::prueba::CarpetaTemporal;
using qv::prueba::escribirArchivo;

namespace {

TEST(ProgramFolder, IsTheFolderOfTheTestExecutable) {
    // Both sides go through fs::canonical, so a relative or linked TM_BIN_DIR still compares equal
    // to the folder found at run time.
    EXPECT_EQ(fs::canonical(programFolder()), fs::canonical(TM_BIN_DIR));
}

TEST(FindFile, MatchesWhateverTheLetterCase) {
    CarpetaTemporal dir;
    escribirArchivo(dir.path() / "Soluc.dbf", "x");
    // The returned path carries the spelling found on disk, not the spelling asked for.
    EXPECT_EQ(findFile(dir.path(), "SOLUC.DBF"), dir.path() / "Soluc.dbf");
    EXPECT_EQ(findFile(dir.path(), "soluc.DBF"), dir.path() / "Soluc.dbf");
}

TEST(FindFile, PrefersTheExactNameThenTheFirstInNameOrder) {
    CarpetaTemporal dir;
    escribirArchivo(dir.path() / "proft.dbf", "x");
    escribirArchivo(dir.path() / "Proft.dbf", "x");
    escribirArchivo(dir.path() / "PROFT.DBF", "x");
    EXPECT_EQ(findFile(dir.path(), "proft.dbf"), dir.path() / "proft.dbf");
    // PROFT.dbf matches no name exactly, so the first case-insensitive match in name order wins:
    // PROFT.DBF sorts before Proft.dbf and proft.dbf because upper-case letters come first in byte
    // order.
    EXPECT_EQ(findFile(dir.path(), "PROFT.dbf"), dir.path() / "PROFT.DBF");
}

TEST(FindFile, GivesTheNameAsWrittenWhenNothingMatches) {
    CarpetaTemporal dir;
    escribirArchivo(dir.path() / "PROFT.DBF.bak", "x");
    // A name that only starts with the wanted one is no match, so the folder joined with the name
    // as written comes back, as it does when the folder itself is missing.
    EXPECT_EQ(findFile(dir.path(), "PROFT.DBF"), dir.path() / "PROFT.DBF");
    EXPECT_EQ(findFile(dir.path() / "missing", "PROFT.DBF"), dir.path() / "missing" / "PROFT.DBF");
}

TEST(FileExists, OnlyRegularFiles) {
    CarpetaTemporal dir;
    escribirArchivo(dir.path() / "a.xml", "x");
    EXPECT_TRUE(fileExists(dir.path() / "a.xml"));
    // A missing path, a directory and an empty path all give false.
    EXPECT_FALSE(fileExists(dir.path() / "b.xml"));
    EXPECT_FALSE(fileExists(dir.path()));
    EXPECT_FALSE(fileExists(fs::path()));
}

}  // namespace
