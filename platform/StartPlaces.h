#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

// Where a started program finds its program folder and its work folder, worked out from how it
// was started: under Wine a Windows program may start ours by a Windows path (argv[0]).
namespace qv {

// Environment variables by name.
using Environment = std::map<std::string, std::string, std::less<>>;

// The variables of ENVP, a null-terminated "NAME=value" list such as main's third argument.
Environment environmentOf(const char* const* envp);

// WINEPREFIX when set and not empty, else HOME/.wine (HOME from ENVIRONMENT, else the
// account's home folder).
std::filesystem::path winePrefix(const Environment& environment);

// True when ARGV0 is a Windows path: a drive letter and a colon followed by \ or /, or a
// network path starting with two backslashes.
bool isWindowsPath(std::string_view argv0);

// The Linux file of the Windows path PATH inside PREFIX, through the links
// PREFIX/dosdevices/<letter>: as Wine itself maps drives; each folder below the drive matched
// whatever its letter case, the last element kept as given (not followed when it is a link).
// Throws qv::Error, in Spanish, when PATH cannot be translated.
std::filesystem::path linuxPathOf(std::string_view path, const std::filesystem::path& prefix);

struct StartPlaces {
    std::filesystem::path programFolder;  // NIVELCAN.DBF, ONDIVIA.chm, Velkorin.ini
    std::filesystem::path workFolder;     // the prefix's drive_c/VTEMP, whatever its letter case
};

// The places of a program started as ARGV0 in ENVIRONMENT whose real executable is EXECUTABLE.
// A Windows ARGV0 gives the folder it names in the prefix; any other the executable's folder.
// Throws qv::Error when a Windows ARGV0 cannot be translated or the prefix does not exist: no
// other prefix is taken in its place.
StartPlaces startPlaces(std::string_view argv0, const Environment& environment,
                        const std::filesystem::path& executable);

}  // namespace qv
