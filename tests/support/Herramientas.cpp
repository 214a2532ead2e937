/*
 * Finds out whether outside programs and Python modules are present. It then decides, by the CI
 * variable, whether a missing one fails or skips the running GoogleTest test. Module checks run
 * the interpreter through ejecutar.
 */
#include "support/Herramientas.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/Proceso.h"

namespace qv::prueba {

bool enElPath(const std::string& programa) {
    const char* path = std::getenv("PATH");
    // With PATH unset, no folder is searched and the answer is false.
    std::string resto = path != nullptr ? path : "";
    while (!resto.empty()) {
        const std::size_t fin = resto.find(':');
        const std::filesystem::path candidato =
            std::filesystem::path(resto.substr(0, fin)) / programa;
        if (::access(candidato.c_str(), X_OK) == 0) {
            return true;
        }
        // An empty entry, as in "a::b", gives a path of just the program name, which access checks
        // relative to the current folder.
        resto = fin == std::string::npos ? "" : resto.substr(fin + 1);
    }
    return false;
}

bool hayPython(const std::string& modulos) {
    if (::access(kPython, X_OK) != 0) {
        return false;
    }
    // Runs, for example, "import dbfread, dbf"; any import that fails makes Python exit non-zero.
    return modulos.empty() ||
           ejecutar({.argumentos = {kPython, "-c", "import " + modulos}}).estado == 0;
}

bool faltarEsFallo() {
    return std::getenv("CI") != nullptr;
}

void faltaHerramienta(const std::string& que, std::source_location donde) {
    if (faltarEsFallo()) {
        // Both macros return from this function, so after a failure the skip is not reached; the
        // test itself ends only because the caller returns.
        GTEST_FAIL_AT(donde.file_name(), static_cast<int>(donde.line()))
            << que << " is missing; CI must run this test (scripts/setup.sh installs it)";
    }
    GTEST_SKIP() << que << " is missing";
}

}  // namespace qv::prueba
