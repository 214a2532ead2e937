#include "run/ClavesCompartidas.h"

namespace qv {

void ClavesCompartidas::agregar(const std::string& clave, std::string quien) {
    const auto [it, nueva] = m_indice.emplace(clave, m_claves.size());
    if (nueva) {
        m_claves.push_back({clave, {}});
    }
    m_claves[it->second].quienes.push_back(std::move(quien));
}

std::vector<std::string> ClavesCompartidas::casos() const {
    std::vector<std::string> casos;
    for (const Clave& c : m_claves) {
        if (c.quienes.size() < 2) {
            continue;
        }
        std::string caso = "'" + c.clave + "': ";
        for (std::size_t i = 0; i < c.quienes.size(); ++i) {
            caso += (i == 0 ? "" : "; ") + c.quienes[i];
        }
        casos.push_back(std::move(caso));
    }
    return casos;
}

}  // namespace qv
