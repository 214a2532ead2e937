/*
 * Compares a run's text with a committed golden file, or rewrites that file when
 * QUORVANE_ACTUALIZAR_GOLDEN is exactly 1. On a mismatch it saves the run's text under
 * TM_GOLDEN_SALIDA_DIR. primeraDiferencia then builds the failure message from the first differing
 * line and the nearest "== " heading above it in the golden.
 */
#include "golden/Golden.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

#include "import/Fixtures.h"
#include "support/ContenidoDeArchivo.h"

namespace qv::prueba {

namespace fs = std::filesystem;

namespace {

// Lines of each side shown from the first difference onward.
constexpr std::size_t kLineasMostradas = 6;

// ", in" and the last "== NAME" heading at or above line N of a dump, if there is one.
std::string dentroDe(const std::vector<std::string>& texto, std::size_t n) {
    for (std::size_t i = std::min(n + 1, texto.size()); i-- > 0;) {
        if (texto[i].starts_with("== ")) {
            return ", in " + texto[i];
        }
    }
    return {};
}

// Up to kLineasMostradas lines of each text from the first that differs, with its number.
std::string primeraDiferencia(const std::string& esperado, const std::string& obtenido) {
    const std::vector<std::string> a = lineasDe(esperado);
    const std::vector<std::string> b = lineasDe(obtenido);
    std::size_t n = 0;
    // n stops at the first unequal line or at the shorter length. When one text is a prefix of the
    // other, only the longer one shows lines.
    while (n < a.size() && n < b.size() && a[n] == b[n]) {
        ++n;
    }
    std::ostringstream s;
    // n + 1 turns the zero-based index into a line number.
    s << "first difference at line " << n + 1 << " (golden " << a.size() << " lines, this run "
      << b.size() << ")" << dentroDe(a, n) << "\n";
    for (const auto& [titulo, texto] : {std::pair{"golden:", &a}, std::pair{"this run:", &b}}) {
        s << "  " << titulo << '\n';
        for (std::size_t i = n; i < texto->size() && i < n + kLineasMostradas; ++i) {
            s << "    " << (*texto)[i] << '\n';
        }
    }
    return s.str();
}

bool actualizar() {
    const char* valor = std::getenv("QUORVANE_ACTUALIZAR_GOLDEN");
    // Any other value, or none, means compare instead of rewrite.
    return valor != nullptr && std::string(valor) == "1";
}

}  // namespace

testing::AssertionResult coincideConGolden(const std::string& nombre, const std::string& texto) {
    const std::string archivo = nombre + ".golden.txt";
    const fs::path comprometido = fs::path(TM_GOLDEN_DIR) / archivo;
    // In rewrite mode nothing is compared and the assertion always succeeds.
    if (actualizar()) {
        escribirArchivo(comprometido, texto);
        std::cout << "rewrote " << comprometido.string() << '\n';
        return testing::AssertionSuccess();
    }
    const bool existe = fs::exists(comprometido);
    if (existe && leerArchivo(comprometido) == texto) {
        return testing::AssertionSuccess();
    }
    const fs::path nuevo = fs::path(TM_GOLDEN_SALIDA_DIR) / archivo;
    // The output folder beside the build may not exist yet on the first failure.
    fs::create_directories(nuevo.parent_path());
    escribirArchivo(nuevo, texto);
    testing::AssertionResult fallo = testing::AssertionFailure();
    if (existe) {
        fallo << "the files written differ from " << comprometido.string() << "\n"
              << primeraDiferencia(leerArchivo(comprometido), texto);
    } else {
        fallo << comprometido.string() << " does not exist\n";
    }
    return fallo << "this run's output: " << nuevo.string()
                 << "\nif the change is intended, run again with QUORVANE_ACTUALIZAR_GOLDEN=1 to "
                    "rewrite the committed golden";
}

}  // namespace qv::prueba
