/*
 * Works out a started program's program folder and work folder, translating a Windows argv[0] into
 * a Linux file under the Wine prefix. startPlaces first finds the prefix through winePrefix,
 * reading the environment map that environmentOf builds, and looks for the work folder inside that
 * prefix. Only when isWindowsPath accepts argv[0] does linuxPathOf walk the prefix's dosdevices
 * drive link one element at a time. Every failure to translate throws qv::Error with a Spanish
 * message that begins with the path exactly as received.
 */
#include "platform/StartPlaces.h"

#include <system_error>
#include <vector>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// A missing variable and one set to an empty value both give an empty string, so callers treat
// them alike.
std::string variable(const Environment& environment, std::string_view name) {
    const auto it = environment.find(name);
    return it == environment.end() ? std::string() : it->second;
}

fs::path homeFolder(const Environment& environment) {
    if (std::string home = variable(environment, "HOME"); !home.empty()) {
        return home;
    }
#ifndef _WIN32
    // When HOME is missing or empty, the account's password entry supplies the home folder; on
    // Windows builds, or with no entry, the result is an empty path.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
#endif
    return {};
}

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// The opening that every translation error shares, naming the path as received.
std::string started(std::string_view path) {
    return "Quorvane se ha iniciado desde la ruta de Windows '" + std::string(path) + "'";
}

// The elements of PATH after "X:\", empty ones (doubled separators) left out.
std::vector<std::string> elementsAfterDrive(std::string_view path) {
    std::vector<std::string> elements;
    std::string current;
    // substr(3) skips the drive letter, the colon and the first separator, so callers must first
    // check that the path has at least three characters. For "C:\a\\b\" the result is "a", "b".
    for (const char c : path.substr(3)) {
        if (isSeparator(c)) {
            if (!current.empty()) {
                elements.push_back(current);
            }
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        elements.push_back(current);
    }
    return elements;
}

}  // namespace

Environment environmentOf(const char* const* envp) {
    Environment environment;
    // Each entry is split at its first '=', so "A=b=c" gives A with the value "b=c". Entries
    // without '=' are skipped, and emplace keeps the first of two entries with the same name.
    for (; envp != nullptr && *envp != nullptr; ++envp) {
        const std::string_view entry(*envp);
        const std::size_t equals = entry.find('=');
        if (equals != std::string_view::npos) {
            environment.emplace(std::string(entry.substr(0, equals)),
                                std::string(entry.substr(equals + 1)));
        }
    }
    return environment;
}

fs::path winePrefix(const Environment& environment) {
    if (std::string prefix = variable(environment, "WINEPREFIX"); !prefix.empty()) {
        return prefix;
    }
    return homeFolder(environment) / ".wine";
}

bool isWindowsPath(std::string_view argv0) {
    // This needs at least three characters: "C:" alone is not a Windows path, while "C:\x" and
    // "c:/x" are.
    if (argv0.size() >= 3 && isDriveLetter(argv0[0]) && argv0[1] == ':' && isSeparator(argv0[2])) {
        return true;
    }
    // A network path passes here, but linuxPathOf still rejects it because it has no drive letter.
    return argv0.substr(0, 2) == "\\\\";
}

fs::path linuxPathOf(std::string_view path, const fs::path& prefix) {
    // The checks run in order: a drive letter, the prefix's dosdevices folder, the drive link, at
    // least one element, then each folder on the way. The message therefore names the first piece
    // that is missing.
    if (!isWindowsPath(path) || !isDriveLetter(path[0])) {
        throw Error(started(path) +
                    ", que no empieza por una letra de unidad: no se sabe en qué carpeta está");
    }
    std::error_code ec;
    if (!fs::is_directory(prefix / "dosdevices", ec)) {
        throw Error(started(path) + ", pero no existe el prefijo de Wine '" + prefix.string() +
                    "'. Inicie Velkorin y Quorvane con el mismo WINEPREFIX");
    }
    // Wine names the drive links in lower case: "c:" -> ../drive_c, "z:" -> /.
    const std::string drive = lowerAZ(std::string(1, path[0])) + ":";
    const fs::path driveLink = prefix / "dosdevices" / drive;
    if (!fs::is_directory(driveLink, ec)) {
        throw Error(started(path) + ", pero la unidad " + upperAZ(drive) +
                    " no existe en el prefijo de Wine '" + prefix.string() + "' (falta " +
                    driveLink.string() + ")");
    }
    // For "C:\Prog\q.exe" the walk starts at PREFIX/dosdevices/c: with the elements "Prog" and
    // "q.exe".
    const std::vector<std::string> elements = elementsAfterDrive(path);
    if (elements.empty()) {
        throw Error(started(path) + ", que no nombra ningún archivo");
    }
    fs::path linux = driveLink;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Windows matches names whatever their letter case; so does Wine on Linux folders.
        linux = findFile(linux, elements[i]);
        // Only the folders before the last element must be directories; the last element itself is
        // not checked here.
        if (i + 1 < elements.size() && !fs::is_directory(linux, ec)) {
            throw Error(started(path) + ", pero la carpeta '" + linux.string() + "' no existe");
        }
    }
    return linux;
}

StartPlaces startPlaces(std::string_view argv0, const Environment& environment,
                        const fs::path& executable) {
    const fs::path prefix = winePrefix(environment);
    StartPlaces places;
    // An existing work folder in another letter case is the one Velkorin uses, as on Windows.
    places.workFolder = findFile(prefix / "drive_c", "VTEMP");
    if (!isWindowsPath(argv0)) {
        places.programFolder = executable.parent_path();
        return places;
    }
    const fs::path file = linuxPathOf(argv0, prefix);
    std::error_code ec;
    // The folder's own links resolved, not the file's: Quorvane in Velkorin's folder is a link.
    places.programFolder = fs::canonical(file.parent_path(), ec);
    // When canonical fails, the folder is kept as the drive walk gave it rather than failing the
    // start.
    if (ec) {
        places.programFolder = file.parent_path();
    }
    return places;
}

}  // namespace qv
