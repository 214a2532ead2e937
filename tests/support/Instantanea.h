#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// What a folder holds, to compare before and after a run.
namespace qv::prueba {

// Every entry under a folder by relative path: a file's bytes, "-> TARGET" for a symbolic link
// (not followed), kEsCarpeta for a folder.
using Instantanea = std::map<std::string, std::string>;
inline constexpr const char* kEsCarpeta = "<carpeta>";

// What FOLDER holds now, subfolders included; empty when there is no such folder.
Instantanea instantanea(const std::filesystem::path& carpeta);

// The names of the entries directly inside FOLDER.
std::set<std::string> nombresEn(const std::filesystem::path& carpeta);

// The entries that differ ("missing: ", "changed: ", "new: " and the name), so that a failure
// does not print whole tables.
std::vector<std::string> diferencias(const Instantanea& antes, const Instantanea& despues);

}  // namespace qv::prueba
