/*
 * Saves a variable's prior value, then applies the new one with setenv or unsetenv. The destructor
 * applies the saved value the same way, so a variable that was absent is unset again.
 */
#include "support/VariableDeEntorno.h"

#include <stdlib.h>

#include <cstdlib>
#include <utility>

namespace qv::prueba {

namespace {

void poner(const std::string& nombre, const std::optional<std::string>& valor) {
    if (valor) {
        ::setenv(nombre.c_str(), valor->c_str(), 1);
    } else {
        ::unsetenv(nombre.c_str());
    }
}

}  // namespace

VariableDeEntorno::VariableDeEntorno(std::string nombre, const std::optional<std::string>& valor)
    : m_nombre(std::move(nombre)) {
    // Copied at once, since the pointer getenv gives may not outlive the next setenv.
    if (const char* antes = std::getenv(m_nombre.c_str())) {
        m_anterior = antes;
    }
    poner(m_nombre, valor);
}

VariableDeEntorno::~VariableDeEntorno() {
    poner(m_nombre, m_anterior);
}

}  // namespace qv::prueba
