#pragma once

#include <string>
#include <unordered_map>

#include "dbase/TableWriter.h"

namespace qv {

// ASIGNOMT's codes by name, as the subject assignments look a subject's code up: names compare
// upper-cased on a to z only and trimmed, so 'Matemáticas' and 'MATEMÁTICAS' stay different; the
// first row of each name wins, as a search from the first row would, even when its code is empty.
class CodigosPorNombre {
public:
    explicit CodigosPorNombre(const TableWriter& asignomt);

    // The code of the row a subject named NOMBRE (ANSI, cut to the field as it would be stored)
    // finds, or null.
    const std::string* buscar(const std::string& nombre) const;

private:
    std::size_t m_ancho;
    std::unordered_map<std::string, std::string> m_codigos;
};

}  // namespace qv
