/*
 * Maps each ASIGNOMT name, folded by formaComparable, to its COD, keeping the first row per name;
 * a lookup cuts the asked name to NOMBRE's width before folding it.
 */
#include "export/CodigosPorNombre.h"

#include "platform/Text.h"

namespace qv {

namespace {

std::string formaComparable(std::string_view nombre) {
    return trimmed(upperAZ(nombre));
}

}  // namespace

CodigosPorNombre::CodigosPorNombre(const TableWriter& asignomt)
    : m_ancho(asignomt.width("NOMBRE")) {
    for (std::size_t fila = 0; fila < asignomt.rowCount(); ++fila) {
        m_codigos.emplace(formaComparable(asignomt.text(fila, "NOMBRE")),
                          asignomt.text(fila, "COD"));
    }
}

const std::string* CodigosPorNombre::buscar(const std::string& nombre) const {
    // Cutting first lets a name longer than the field match the row that stored only its first
    // m_ancho bytes.
    const auto it = m_codigos.find(formaComparable(std::string_view(nombre).substr(0, m_ancho)));
    return it == m_codigos.end() ? nullptr : &it->second;
}

}  // namespace qv
