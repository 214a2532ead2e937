#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What the tests that run Windows programs under Wine share: one prefix made once in the build
// folder and kept, the environment every Wine program of a test gets, and Windows paths.
namespace qv::prueba {

// The prefix the Wine tests share; ctest runs them one at a time (RESOURCE_LOCK).
std::filesystem::path prefijoDeLasPruebas();

// What a Wine program of a test gets over this process's environment: PREFIX, no debug output
// and no prompt to install Mono or Gecko (NAME=value each).
std::vector<std::string> variablesWine(const std::filesystem::path& prefijo);

// The same Linux path as a Wine program sees it (drive Z:).
std::string rutaWindows(const std::filesystem::path& ruta);

// Makes PREFIX with wineboot unless it was made before; true when it is ready.
bool prepararPrefijo(const std::filesystem::path& prefijo);

}  // namespace qv::prueba
