// The program and work folders of a start: by a Windows path under Wine, or by a Linux path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Error.h"
#include "platform/StartPlaces.h"
#include "support/CarpetaTemporal.h"

using namespace qv;
namespace fs = std::filesystem;

using qv::prueba::CarpetaTemporal;

namespace {

// {P}: the prefix; {T}: the temporary folder with every / written as \ (a Z: path).
std::string expand(std::string text, const fs::path& prefix, const fs::path& root) {
    // Gives the root the form it takes after a Z: drive letter, so /tmp/x becomes \tmp\x and {T}
    // builds paths such as Z:\tmp\x\prefijo\....
    std::string windowsRoot = root.string();
    for (char& c : windowsRoot) {
        c = c == '/' ? '\\' : c;
    }
    // Replaces every occurrence, searching again from the start after each one.
    for (std::size_t at; (at = text.find("{P}")) != std::string::npos;) {
        text.replace(at, 3, prefix.string());
    }
    for (std::size_t at; (at = text.find("{T}")) != std::string::npos;) {
        text.replace(at, 3, windowsRoot);
    }
    return text;
}

// A Wine prefix as wineboot leaves it (drives c: and z:), Velkorin's folder holding a link
// Quorvane to the real executable, which lives elsewhere.
class StartPlacesTest : public testing::Test {
protected:
    void SetUp() override {
        // A canonical root, so the expected paths match what the code resolves even when the
        // temporary folder is reached through a link.
        m_root = fs::canonical(m_temp.path());
        fs::create_directories(prefix() / "dosdevices");
        fs::create_directories(prefix() / "drive_c" / "Velkorin");
        // Drive links as Wine sets them: c: is relative to dosdevices, and z: points at the file
        // system root, so any absolute Linux path can be reached through Z:.
        fs::create_symlink("../drive_c", prefix() / "dosdevices" / "c:");
        fs::create_symlink("/", prefix() / "dosdevices" / "z:");
        fs::create_directories(m_root / "real");
        std::ofstream(executable()) << "ELF";
        // The program folder holds only a link, whose target lies in the sibling folder 'real';
        // following the link would therefore give a different program folder.
        fs::create_symlink(executable(), prefix() / "drive_c" / "Velkorin" / "Quorvane");
    }

    fs::path prefix() const { return m_root / "prefijo"; }
    fs::path executable() const { return m_root / "real" / "Quorvane"; }
    fs::path velkorin() const { return prefix() / "drive_c" / "Velkorin"; }

    CarpetaTemporal m_temp;
    fs::path m_root;
};

struct Case {
    const char* argv0;
    const char* programFolder;  // {P}/..., {R}: the real executable's folder
};

TEST_F(StartPlacesTest, ProgramFolderIsTheFolderOfTheWindowsPathInThePrefix) {
    // Either letter case, either slash, doubled separators and any case of folder or file name all
    // lead to the prefix's drive_c folder, as do Z: paths into the prefix, even through
    // dosdevices/c:. A Linux start, or a Z: path outside the prefix, gives the executable's own
    // folder.
    const Case cases[] = {
        {"C:\\Velkorin\\Quorvane", "{P}/drive_c/Velkorin"},
        {"c:\\Velkorin\\Quorvane", "{P}/drive_c/Velkorin"},
        {"C:\\VELKORIN\\quorvane", "{P}/drive_c/Velkorin"},  // Windows ignores letter case
        {"C:/Velkorin/Quorvane", "{P}/drive_c/Velkorin"},
        {"C:\\\\Velkorin\\Quorvane", "{P}/drive_c/Velkorin"},
        {"C:\\Quorvane", "{P}/drive_c"},
        {"Z:{T}\\prefijo\\drive_c\\Velkorin\\Quorvane", "{P}/drive_c/Velkorin"},
        {"z:{T}\\prefijo\\dosdevices\\c:\\Velkorin\\Quorvane", "{P}/drive_c/Velkorin"},
        {"Z:{T}\\real\\Quorvane", "{R}"},
        {"/usr/bin/Quorvane", "{R}"},  // a Linux start: the real executable's folder
        {"Quorvane", "{R}"},
        {"./Quorvane", "{R}"},
    };
    // HOME points nowhere, so only WINEPREFIX can supply the prefix.
    const Environment environment{{"WINEPREFIX", prefix().string()}, {"HOME", "/nowhere"}};
    for (const Case& c : cases) {
        const std::string argv0 = expand(c.argv0, prefix(), m_root);
        SCOPED_TRACE(argv0);
        std::string expected = expand(c.programFolder, prefix(), m_root);
        // expand leaves {R} unchanged, so it is caught here and replaced by the real executable's
        // folder.
        if (expected == "{R}") {
            expected = (m_root / "real").string();
        }
        const StartPlaces places = startPlaces(argv0, environment, executable());
        EXPECT_EQ(places.programFolder, fs::path(expected));
        // The work folder is VTEMP in drive_c whatever argv0 was.
        EXPECT_EQ(places.workFolder, prefix() / "drive_c" / "VTEMP");
    }
}

TEST_F(StartPlacesTest, TheLinkInVelkorinsFolderIsNotFollowed) {
    const Environment environment{{"WINEPREFIX", prefix().string()}};
    ASSERT_TRUE(fs::is_symlink(velkorin() / "Quorvane"));
    // The program folder stays inside the prefix, not at the link's target, and linuxPathOf
    // translates through dosdevices/c: without resolving the drive link either.
    EXPECT_EQ(startPlaces("C:\\Velkorin\\Quorvane", environment, executable()).programFolder,
              velkorin());
    EXPECT_EQ(linuxPathOf("C:\\Velkorin\\Quorvane", prefix()),
              prefix() / "dosdevices" / "c:" / "Velkorin" / "Quorvane");
}

// Each message quotes argv0 and what stopped the translation: an absent drive link, a missing
// folder on the way, a network path with no drive letter, or a path that names only a drive root.
TEST_F(StartPlacesTest, WindowsPathsThatCannotBeTranslatedAreReported) {
    const Case cases[] = {
        {"D:\\Velkorin\\Quorvane",
         "Quorvane se ha iniciado desde la ruta de Windows 'D:\\Velkorin\\Quorvane', pero la "
         "unidad D: no existe en el prefijo de Wine '{P}' (falta {P}/dosdevices/d:)"},
        {"C:\\NoExiste\\Quorvane",
         "Quorvane se ha iniciado desde la ruta de Windows 'C:\\NoExiste\\Quorvane', pero la "
         "carpeta '{P}/dosdevices/c:/NoExiste' no existe"},
        {"\\\\servidor\\Velkorin\\Quorvane",
         "Quorvane se ha iniciado desde la ruta de Windows '\\\\servidor\\Velkorin\\Quorvane', "
         "que no empieza por una letra de unidad: no se sabe en qué carpeta está"},
        {"C:\\",
         "Quorvane se ha iniciado desde la ruta de Windows 'C:\\', que no nombra ningún "
         "archivo"},
    };
    const Environment environment{{"WINEPREFIX", prefix().string()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv0);
        try {
            startPlaces(c.argv0, environment, executable());
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), expand(c.programFolder, prefix(), m_root));
        }
    }
}

// A WINEPREFIX that does not exist is an error for a Windows start, even though HOME/.wine would
// have translated the path.
TEST_F(StartPlacesTest, AMissingPrefixIsReportedNeverReplacedByAnother) {
    // HOME/.wine exists and would translate the path: it must not be taken instead.
    fs::create_directories(m_root / "casa");
    fs::create_directory_symlink(prefix(), m_root / "casa" / ".wine");
    const fs::path missing = m_root / "otro-prefijo";
    const Environment environment{{"WINEPREFIX", missing.string()},
                                  {"HOME", (m_root / "casa").string()}};
    try {
        startPlaces("C:\\Velkorin\\Quorvane", environment, executable());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Quorvane se ha iniciado desde la ruta de Windows 'C:\\Velkorin\\Quorvane', pero "
                  "no existe el prefijo de Wine '" +
                      missing.string() + "'. Inicie Velkorin y Quorvane con el mismo WINEPREFIX");
    }
    // A Linux start does not need the prefix to exist yet.
    EXPECT_EQ(startPlaces("/opt/Quorvane", environment, executable()).workFolder,
              missing / "drive_c" / "VTEMP");
}

TEST_F(StartPlacesTest, WithoutWineprefixThePrefixIsDotWineInHome) {
    fs::create_directories(m_root / "casa");
    fs::create_directory_symlink(prefix(), m_root / "casa" / ".wine");
    for (const Environment& environment :
         {Environment{{"HOME", (m_root / "casa").string()}},
          Environment{{"HOME", (m_root / "casa").string()}, {"WINEPREFIX", ""}}}) {
        const StartPlaces places = startPlaces("C:\\Velkorin\\Quorvane", environment, executable());
        EXPECT_EQ(places.programFolder, velkorin());
        EXPECT_EQ(places.workFolder, m_root / "casa" / ".wine" / "drive_c" / "VTEMP");
    }
}

// When drive_c already holds vtemp, that spelling is returned for both Windows and Linux starts.
TEST_F(StartPlacesTest, AWorkFolderInAnotherLetterCaseIsTheWorkFolder) {
    fs::create_directories(prefix() / "drive_c" / "vtemp");
    const Environment environment{{"WINEPREFIX", prefix().string()}};
    for (const char* argv0 : {"C:\\Velkorin\\Quorvane", "/opt/Quorvane"}) {
        EXPECT_EQ(startPlaces(argv0, environment, executable()).workFolder,
                  prefix() / "drive_c" / "vtemp")
            << argv0;
    }
}

// A Windows path needs a drive letter, a colon and a slash of either kind, or two leading
// backslashes; a bare 'C:', a relative 'C:a' and a digit for a drive do not count.
TEST(IsWindowsPath, DriveLetterOrNetworkPath) {
    const std::pair<const char*, bool> cases[] = {
        {"C:\\a", true},     {"z:/a", true}, {"\\\\srv\\a", true}, {"/usr/bin/Quorvane", false},
        {"Quorvane", false}, {"C:", false},  {"1:\\a", false},     {"C:a", false},
        {"", false},
    };
    for (const auto& [argv0, expected] : cases) {
        EXPECT_EQ(isWindowsPath(argv0), expected) << argv0;
    }
}

// Each entry splits at its first '=', so a value may hold more of them. An entry with no '=' is
// dropped, and an empty value is kept.
TEST(EnvironmentOf, SplitsAtTheFirstEqualsSign) {
    const char* envp[] = {"WINEPREFIX=/a=b", "HOME=", "RARO", nullptr};
    const Environment environment = environmentOf(envp);
    EXPECT_EQ(environment, (Environment{{"WINEPREFIX", "/a=b"}, {"HOME", ""}}));
}

}  // namespace
