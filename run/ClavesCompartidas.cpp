#include "run/ClavesCompartidas.h"

namespace qv {

void ClavesCompartidas::agregar(const std::string& clave, std::size_t cosa) {
    const auto [it, nueva] = m_indice.emplace(clave, m_claves.size());
    if (nueva) {
        m_claves.push_back({clave, {}});
    }
    m_claves[it->second].cosas.push_back(cosa);
}

std::vector<ClavesCompartidas::Compartida> ClavesCompartidas::compartidas() const {
    std::vector<Compartida> compartidas;
    for (const Compartida& c : m_claves) {
        if (c.cosas.size() > 1) {
            compartidas.push_back(c);
        }
    }
    return compartidas;
}

std::string ClavesCompartidas::caso(const std::string& clave,
                                    const std::vector<std::string>& quienes) {
    std::string caso = "'";
    caso += clave;
    caso += "': ";
    for (std::size_t i = 0; i < quienes.size(); ++i) {
        caso += i == 0 ? "" : "; ";
        caso += quienes[i];
    }
    return caso;
}

}  // namespace qv
