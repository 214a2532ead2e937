/*
 * Groups things by key in one pass. m_primera remembers each key's first thing, and only a key
 * seen a second time gets an entry in m_compartidas, located through m_lugar.
 */
#include "run/ClavesCompartidas.h"

namespace qv {

void ClavesCompartidas::agregar(const std::string& clave, std::size_t cosa) {
    const auto [primera, nueva] = m_primera.emplace(clave, cosa);
    if (nueva) {
        return;
    }
    // A key's second sighting creates its entry holding the first thing. Adding (A,0), (B,1),
    // (A,2), (A,3) gives one entry, A with 0, 2 and 3.
    const auto [lugar, otraVez] = m_lugar.emplace(clave, m_compartidas.size());
    if (otraVez) {
        m_compartidas.push_back({clave, {primera->second}});
    }
    m_compartidas[lugar->second].cosas.push_back(cosa);
}

std::vector<ClavesCompartidas::Compartida> ClavesCompartidas::compartidas() const {
    return m_compartidas;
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
