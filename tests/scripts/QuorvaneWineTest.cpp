// scripts/quorvane-wine: instalar makes exactly its three links in Velkorin's folder and never
// replaces a file of the school; desinstalar removes exactly those links.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"
#include "support/Instantanea.h"
#include "support/Proceso.h"

namespace {

namespace fs = std::filesystem;
using namespace qv::prueba;

// A repository with the script and a build/bin holding the three programs' files, and a Wine
// prefix whose Velkorin folder holds the school's files.
class QuorvaneWine : public testing::Test {
protected:
    // The root is made canonical so that the paths built from it match those the script prints and
    // the link targets it writes, even when the temporary folder lies behind a symbolic link.
    void SetUp() override {
        m_root = fs::canonical(m_temp.path());
        fs::create_directories(repository() / "scripts");
        // The script is copied into the fake repository so that the build/bin it uses by default
        // is the one set up here, as the test that removes build relies on.
        fs::copy_file(fs::path(TM_SOURCE_DIR) / "scripts" / "quorvane-wine", script());
        fs::create_directories(bin());
        escribirArchivo(bin() / "Quorvane", "programa");
        // Only the program is made executable; the level table and the help file are data.
        fs::permissions(bin() / "Quorvane", fs::perms::owner_all);
        escribirArchivo(bin() / "NIVELCAN.DBF", "niveles");
        escribirArchivo(bin() / "ONDIVIA.chm", "ayuda");
        fs::create_directories(velkorin());
        escribirArchivo(velkorin() / "VELKORIN.EXE", "velkorin");
        escribirArchivo(velkorin() / "Velkorin.ini", "[Ventana]\r\nAncho=800\r\n");
    }

    fs::path repository() const { return m_root / "repositorio"; }
    fs::path script() const { return repository() / "scripts" / "quorvane-wine"; }
    fs::path bin() const { return repository() / "build" / "bin"; }
    fs::path velkorin() const { return m_root / "prefijo" / "drive_c" / "Velkorin"; }

    // Runs the script with ARGUMENTS; its standard output and error come together.
    Salida run(const std::vector<std::string>& arguments) {
        // Running it through bash means the copied script needs no execute permission.
        std::vector<std::string> command{"bash", script().string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return ejecutar({.argumentos = command, .salidas = Salidas::Juntas});
    }

    // What instalar adds to a folder that has none of the three.
    std::map<std::string, std::string> withLinks(std::map<std::string, std::string> entries,
                                                 const fs::path& from) {
        // Each link shows in a snapshot as "-> " followed by its target; an entry of the same name
        // already in the map is replaced.
        for (const char* name : {"Quorvane", "NIVELCAN.DBF", "ONDIVIA.chm"}) {
            entries[name] = "-> " + (from / name).string();
        }
        return entries;
    }

    CarpetaTemporal m_temp;
    fs::path m_root;
};

// The snapshot taken before installing is restored exactly by uninstalling, so no file of the
// school is touched along the way.
TEST_F(QuorvaneWine, InstallsExactlyThreeLinksAndUninstallsExactlyThem) {
    const auto before = instantanea(velkorin());
    const Salida installed = run({"instalar", velkorin().string()});
    EXPECT_EQ(installed.estado, 0) << installed.salida;
    EXPECT_EQ(instantanea(velkorin()), withLinks(before, bin()));
    // The link is what Velkorin starts; the real program is what runs.
    EXPECT_EQ(leerArchivo(velkorin() / "Quorvane"), "programa");
    // Without the helper beside the program, docking into Velkorin cannot work: said, not fatal.
    EXPECT_NE(
        installed.salida.find("Aviso: falta '" + (bin() / "quorvane-ventana.exe").string() + "'"),
        std::string::npos)
        << installed.salida;

    // Installing over links it made itself is not an error and changes nothing.
    const Salida again = run({"instalar", velkorin().string()});
    EXPECT_EQ(again.estado, 0) << again.salida;
    EXPECT_EQ(instantanea(velkorin()), withLinks(before, bin()));

    const Salida removed = run({"desinstalar", velkorin().string()});
    EXPECT_EQ(removed.estado, 0) << removed.salida;
    EXPECT_EQ(instantanea(velkorin()), before);
}

// A level table already in the folder, in any letter case, is kept and reported, and only the two
// other links are made.
TEST_F(QuorvaneWine, ASchoolsOwnLevelTableIsKept) {
    for (const char* own : {"NIVELCAN.DBF", "nivelcan.dbf", "NivelCan.Dbf"}) {
        SCOPED_TRACE(own);
        escribirArchivo(velkorin() / own, "niveles del centro");
        const auto before = instantanea(velkorin());
        const Salida installed = run({"instalar", velkorin().string()});
        EXPECT_EQ(installed.estado, 0) << installed.salida;
        EXPECT_NE(installed.salida.find("Se conserva '" + (velkorin() / own).string() + "'"),
                  std::string::npos)
            << installed.salida;
        // Expected are the two other links plus the school's table under its own spelling and with
        // its own content.
        auto expected = withLinks(before, bin());
        expected.erase("NIVELCAN.DBF");
        expected[own] = "niveles del centro";
        EXPECT_EQ(instantanea(velkorin()), expected);

        // Uninstalling leaves the school's table, since it is no link of this installation.
        EXPECT_EQ(run({"desinstalar", velkorin().string()}).estado, 0);
        EXPECT_EQ(instantanea(velkorin()), before);
        // Removed so that the next spelling starts from a folder holding none.
        fs::remove(velkorin() / own);
    }
}

// A lower-case quorvane blocks the link Quorvane, so the check ignores letter case; status 1 comes
// before any link is made.
TEST_F(QuorvaneWine, AQuorvaneNotOursStopsTheInstallBeforeAnythingIsMade) {
    escribirArchivo(velkorin() / "quorvane", "otro programa");
    const auto before = instantanea(velkorin());
    const Salida installed = run({"instalar", velkorin().string()});
    EXPECT_EQ(installed.estado, 1);
    EXPECT_EQ(installed.salida, "quorvane-wine: '" + (velkorin() / "quorvane").string() +
                                    "' ya existe y no es un enlace de esta instalación: no se "
                                    "toca\n");
    EXPECT_EQ(instantanea(velkorin()), before);
}

TEST_F(QuorvaneWine, UninstallLeavesLinksItDidNotMake) {
    // Links of the same names made by hand, or by an install from another folder.
    fs::create_directories(m_root / "otra");
    // Points outside bin, so this installation does not count it as its own.
    fs::create_symlink(m_root / "otra" / "Quorvane", velkorin() / "Quorvane");
    // Points into bin but at a name differing in letter case, so it is not taken as this
    // installation's link either.
    fs::create_symlink(bin() / "ONDIVIA.CHM", velkorin() / "ONDIVIA.chm");
    const auto before = instantanea(velkorin());
    const Salida removed = run({"desinstalar", velkorin().string()});
    EXPECT_EQ(removed.estado, 0) << removed.salida;
    EXPECT_EQ(instantanea(velkorin()), before);
}

TEST_F(QuorvaneWine, DesdeChoosesWhereTheProgramsAre) {
    const fs::path other = m_root / "usr-lib-quorvane";
    fs::create_directories(other);
    // Copies bin's files into the new folder, so it holds the same three programs' files.
    fs::copy(bin(), other);
    escribirArchivo(other / "quorvane-ventana.exe", "ayudante");
    const auto before = instantanea(velkorin());
    // With the helper present in the --desde folder, no warning is printed.
    const Salida installed = run({"instalar", "--desde", other.string(), velkorin().string()});
    EXPECT_EQ(installed.estado, 0);
    EXPECT_EQ(installed.salida.find("Aviso"), std::string::npos) << installed.salida;
    EXPECT_EQ(instantanea(velkorin()), withLinks(before, other));
    // Uninstalling from the default folder touches nothing: those links are not its own.
    EXPECT_EQ(run({"desinstalar", velkorin().string()}).estado, 0);
    EXPECT_EQ(instantanea(velkorin()), withLinks(before, other));
    // Only an uninstall that names the same --desde folder removes the links.
    EXPECT_EQ(run({"desinstalar", "--desde", other.string(), velkorin().string()}).estado, 0);
    EXPECT_EQ(instantanea(velkorin()), before);
}

TEST_F(QuorvaneWine, WithoutBuildBinTheDefaultIsUsrLibQuorvane) {
    fs::remove_all(repository() / "build");
    // Skipped where that folder exists, since the script would then find it and the missing-folder
    // error could not happen.
    if (fs::exists("/usr/lib/quorvane")) {
        GTEST_SKIP() << "/usr/lib/quorvane is installed on this machine";
    }
    const auto before = instantanea(velkorin());
    const Salida installed = run({"instalar", velkorin().string()});
    EXPECT_EQ(installed.estado, 1);
    EXPECT_EQ(installed.salida,
              "quorvane-wine: no existe la carpeta de los programas '/usr/lib/quorvane'\n");
    EXPECT_EQ(instantanea(velkorin()), before);
}

// A wrong command line exits with status 2 and prints the usage line alone.
TEST_F(QuorvaneWine, WrongCommandLinesChangeNothing) {
    const auto before = instantanea(velkorin());
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"instalar"},
        {"poner", velkorin().string()},
        {"instalar", "--desde"},
        {"instalar", velkorin().string(), "otra"},
    };
    for (const auto& arguments : wrong) {
        const Salida outcome = run(arguments);
        EXPECT_EQ(outcome.estado, 2);
        EXPECT_EQ(outcome.salida,
                  "uso: quorvane-wine instalar|desinstalar [--desde DIR] CARPETA\n");
    }
    // A Velkorin folder that does not exist is a different error, status 1, and leaves the real
    // folder as it was.
    const Salida missing = run({"instalar", (m_root / "no-existe").string()});
    EXPECT_EQ(missing.estado, 1);
    EXPECT_EQ(missing.salida, "quorvane-wine: no existe la carpeta de Velkorin '" +
                                  (m_root / "no-existe").string() + "'\n");
    EXPECT_EQ(instantanea(velkorin()), before);
}

}  // namespace
