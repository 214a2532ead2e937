#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

// Finds the keys that more than one thing was given: each thing is added with its key and how a
// person recognises it, and each shared key becomes a report case "'KEY': one; other". UTF-8.
class ClavesCompartidas {
public:
    void agregar(const std::string& clave, std::string quien);

    // One case per key given more than once, in the order of each key's first thing.
    std::vector<std::string> casos() const;

private:
    struct Clave {
        std::string clave;
        std::vector<std::string> quienes;
    };
    std::vector<Clave> m_claves;
    std::unordered_map<std::string, std::size_t> m_indice;  // key -> its place in m_claves
};

}  // namespace qv
