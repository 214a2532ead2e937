#pragma once

#include <source_location>
#include <string>

// The programs outside the project a test needs (independent readers, xmllint, wine, an X
// server), and what a test does without one: skipped, or failed where the variable CI is set,
// since there every tool must be installed (scripts/setup.sh).
namespace qv::prueba {

// True when PROGRAM is an executable file in a folder of PATH.
bool enElPath(const std::string& programa);

// The system's Python 3, the one Debian's python3-dbfread and python3-dbf are for; a python3
// earlier in PATH (pyenv's, say) may lack them.
inline constexpr const char* kPython = "/usr/bin/python3";

// True when kPython is there and imports MODULES ("dbfread, dbf"; none when empty).
bool hayPython(const std::string& modulos = {});

// True when a missing tool must fail the test: the variable CI is set.
bool faltarEsFallo();

// Ends the running GoogleTest test for want of WHAT: a fatal failure at the caller's line when
// CI is set, else a skip. Use it as `return faltaHerramienta(...);` in the test body or SetUp.
void faltaHerramienta(const std::string& que,
                      std::source_location donde = std::source_location::current());

}  // namespace qv::prueba
