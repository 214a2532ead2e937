#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

// Finds the keys given to more than one thing: each thing is added by its number with its key,
// and only the things of a shared key need a name, made when the report is written.
class ClavesCompartidas {
public:
    struct Compartida {
        std::string clave;
        std::vector<std::size_t> cosas;  // in the order they were added
    };

    void agregar(const std::string& clave, std::size_t cosa);

    // Each key given more than once, in the order in which it was first given again.
    std::vector<Compartida> compartidas() const;

    // The report case of a shared key: "'KEY': one; other". UTF-8.
    static std::string caso(const std::string& clave, const std::vector<std::string>& quienes);

private:
    // Each key's first thing; a key given again gets its place in m_compartidas, so a key given
    // once costs no list.
    std::unordered_map<std::string, std::size_t> m_primera;
    std::unordered_map<std::string, std::size_t> m_lugar;
    std::vector<Compartida> m_compartidas;
};

}  // namespace qv
