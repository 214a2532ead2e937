#pragma once

#include <cctype>
#include <string>

namespace qv::prueba {

// A case's description as a GoogleTest parameter name: letters and digits kept, the rest '_'.
inline std::string nombreDeCaso(const char* descripcion) {
    std::string nombre;
    for (const char* c = descripcion; *c != '\0'; ++c) {
        nombre += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return nombre;
}

}  // namespace qv::prueba
