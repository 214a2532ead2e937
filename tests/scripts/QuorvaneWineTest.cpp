// scripts/quorvane-wine: instalar makes exactly its three links in Velkorin's folder and never
// replaces a file of the school; desinstalar removes exactly those links.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "platform/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using qv::test::TempFolder;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every entry of FOLDER: a link's target, a file's bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        entries[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                           : readAll(entry.path());
    }
    return entries;
}

struct Outcome {
    int status = -1;
    std::string output;  // standard output and error
};

// A repository with the script and a build/bin holding the three programs' files, and a Wine
// prefix whose Velkorin folder holds the school's files.
class QuorvaneWine : public testing::Test {
protected:
    void SetUp() override {
        m_root = fs::canonical(m_temp.path());
        fs::create_directories(repository() / "scripts");
        fs::copy_file(fs::path(TM_SOURCE_DIR) / "scripts" / "quorvane-wine", script());
        fs::create_directories(bin());
        write(bin() / "Quorvane", "programa");
        fs::permissions(bin() / "Quorvane", fs::perms::owner_all);
        write(bin() / "NIVELCAN.DBF", "niveles");
        write(bin() / "ONDIVIA.chm", "ayuda");
        fs::create_directories(velkorin());
        write(velkorin() / "VELKORIN.EXE", "velkorin");
        write(velkorin() / "Velkorin.ini", "[Ventana]\r\nAncho=800\r\n");
    }

    fs::path repository() const { return m_root / "repositorio"; }
    fs::path script() const { return repository() / "scripts" / "quorvane-wine"; }
    fs::path bin() const { return repository() / "build" / "bin"; }
    fs::path velkorin() const { return m_root / "prefijo" / "drive_c" / "Velkorin"; }

    Outcome run(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"bash", "-c", "exec bash \"$0\" \"$@\" 2>&1",
                                         script().string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const qv::ProgramRun r = qv::runProgram(command, std::chrono::seconds(60));
        return {r.finished ? r.exitStatus : -1, r.output};
    }

    // What instalar adds to a folder that has none of the three.
    std::map<std::string, std::string> withLinks(std::map<std::string, std::string> entries,
                                                 const fs::path& from) {
        for (const char* name : {"Quorvane", "NIVELCAN.DBF", "ONDIVIA.chm"}) {
            entries[name] = "-> " + (from / name).string();
        }
        return entries;
    }

    TempFolder m_temp;
    fs::path m_root;
};

TEST_F(QuorvaneWine, InstallsExactlyThreeLinksAndUninstallsExactlyThem) {
    const auto before = snapshot(velkorin());
    const Outcome installed = run({"instalar", velkorin().string()});
    EXPECT_EQ(installed.status, 0) << installed.output;
    EXPECT_EQ(snapshot(velkorin()), withLinks(before, bin()));
    // The link is what Velkorin starts; the real program is what runs.
    EXPECT_EQ(readAll(velkorin() / "Quorvane"), "programa");
    // Without the helper beside the program, docking into Velkorin cannot work: said, not fatal.
    EXPECT_NE(
        installed.output.find("Aviso: falta '" + (bin() / "quorvane-ventana.exe").string() + "'"),
        std::string::npos)
        << installed.output;

    const Outcome again = run({"instalar", velkorin().string()});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(snapshot(velkorin()), withLinks(before, bin()));

    const Outcome removed = run({"desinstalar", velkorin().string()});
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_EQ(snapshot(velkorin()), before);
}

TEST_F(QuorvaneWine, ASchoolsOwnLevelTableIsKept) {
    for (const char* own : {"NIVELCAN.DBF", "nivelcan.dbf", "NivelCan.Dbf"}) {
        SCOPED_TRACE(own);
        write(velkorin() / own, "niveles del centro");
        const auto before = snapshot(velkorin());
        const Outcome installed = run({"instalar", velkorin().string()});
        EXPECT_EQ(installed.status, 0) << installed.output;
        EXPECT_NE(installed.output.find("Se conserva '" + (velkorin() / own).string() + "'"),
                  std::string::npos)
            << installed.output;
        auto expected = withLinks(before, bin());
        expected.erase("NIVELCAN.DBF");
        expected[own] = "niveles del centro";
        EXPECT_EQ(snapshot(velkorin()), expected);

        EXPECT_EQ(run({"desinstalar", velkorin().string()}).status, 0);
        EXPECT_EQ(snapshot(velkorin()), before);
        fs::remove(velkorin() / own);
    }
}

TEST_F(QuorvaneWine, AQuorvaneNotOursStopsTheInstallBeforeAnythingIsMade) {
    write(velkorin() / "quorvane", "otro programa");
    const auto before = snapshot(velkorin());
    const Outcome installed = run({"instalar", velkorin().string()});
    EXPECT_EQ(installed.status, 1);
    EXPECT_EQ(installed.output, "quorvane-wine: '" + (velkorin() / "quorvane").string() +
                                    "' ya existe y no es un enlace de esta instalación: no se "
                                    "toca\n");
    EXPECT_EQ(snapshot(velkorin()), before);
}

TEST_F(QuorvaneWine, UninstallLeavesLinksItDidNotMake) {
    // Links of the same names made by hand, or by an install from another folder.
    fs::create_directories(m_root / "otra");
    fs::create_symlink(m_root / "otra" / "Quorvane", velkorin() / "Quorvane");
    fs::create_symlink(bin() / "ONDIVIA.CHM", velkorin() / "ONDIVIA.chm");
    const auto before = snapshot(velkorin());
    const Outcome removed = run({"desinstalar", velkorin().string()});
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_EQ(snapshot(velkorin()), before);
}

TEST_F(QuorvaneWine, DesdeChoosesWhereTheProgramsAre) {
    const fs::path other = m_root / "usr-lib-quorvane";
    fs::create_directories(other);
    fs::copy(bin(), other);
    write(other / "quorvane-ventana.exe", "ayudante");
    const auto before = snapshot(velkorin());
    const Outcome installed = run({"instalar", "--desde", other.string(), velkorin().string()});
    EXPECT_EQ(installed.status, 0);
    EXPECT_EQ(installed.output.find("Aviso"), std::string::npos) << installed.output;
    EXPECT_EQ(snapshot(velkorin()), withLinks(before, other));
    // Uninstalling from the default folder touches nothing: those links are not its own.
    EXPECT_EQ(run({"desinstalar", velkorin().string()}).status, 0);
    EXPECT_EQ(snapshot(velkorin()), withLinks(before, other));
    EXPECT_EQ(run({"desinstalar", "--desde", other.string(), velkorin().string()}).status, 0);
    EXPECT_EQ(snapshot(velkorin()), before);
}

TEST_F(QuorvaneWine, WithoutBuildBinTheDefaultIsUsrLibQuorvane) {
    fs::remove_all(repository() / "build");
    if (fs::exists("/usr/lib/quorvane")) {
        GTEST_SKIP() << "/usr/lib/quorvane is installed on this machine";
    }
    const auto before = snapshot(velkorin());
    const Outcome installed = run({"instalar", velkorin().string()});
    EXPECT_EQ(installed.status, 1);
    EXPECT_EQ(installed.output,
              "quorvane-wine: no existe la carpeta de los programas '/usr/lib/quorvane'\n");
    EXPECT_EQ(snapshot(velkorin()), before);
}

TEST_F(QuorvaneWine, WrongCommandLinesChangeNothing) {
    const auto before = snapshot(velkorin());
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"instalar"},
        {"poner", velkorin().string()},
        {"instalar", "--desde"},
        {"instalar", velkorin().string(), "otra"},
    };
    for (const auto& arguments : wrong) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.output,
                  "uso: quorvane-wine instalar|desinstalar [--desde DIR] CARPETA\n");
    }
    const Outcome missing = run({"instalar", (m_root / "no-existe").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "quorvane-wine: no existe la carpeta de Velkorin '" +
                                  (m_root / "no-existe").string() + "'\n");
    EXPECT_EQ(snapshot(velkorin()), before);
}

}  // namespace
