#pragma once

#include <optional>
#include <string>

namespace qv::prueba {

// Sets (or, without a value, unsets) an environment variable while it lives, then puts back
// what was there.
class VariableDeEntorno {
public:
    VariableDeEntorno(std::string nombre, const std::optional<std::string>& valor);
    ~VariableDeEntorno();
    VariableDeEntorno(const VariableDeEntorno&) = delete;
    VariableDeEntorno& operator=(const VariableDeEntorno&) = delete;

private:
    std::string m_nombre;
    std::optional<std::string> m_anterior;
};

}  // namespace qv::prueba
