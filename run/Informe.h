#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv {

// What a run found that the round trip will lose or merge: the integrity report. It only tells;
// nothing a run writes depends on it. Texts are UTF-8.
class Informe {
public:
    // How many cases each finding shows in the summary; the details show them all.
    static constexpr std::size_t kCasosEnResumen = 5;

    // One kind of finding: what happened and what follows from it, and its cases, each naming
    // something a person can find in the school-management system.
    struct Hallazgo {
        std::string titulo;        // "profesores que comparten abreviatura en PROFT"
        std::string consecuencia;  // "la importación les dará las clases de los otros"
        std::vector<std::string> casos;
        std::size_t sinDetalle = 0;  // cases counted without a text of their own

        std::size_t numero() const { return casos.size() + sinDetalle; }
    };

    // Adds CASO to the finding titled TITULO (made, with CONSECUENCIA, at its first case).
    // Findings keep the order of their first case.
    void anotar(const std::string& titulo, const std::string& consecuencia, std::string caso);
    // Counts N cases of a finding whose cases are not worth listing one by one.
    void contar(const std::string& titulo, const std::string& consecuencia, std::size_t n);

    bool vacio() const { return m_hallazgos.empty(); }
    const std::vector<Hallazgo>& hallazgos() const { return m_hallazgos; }

    // One line per finding: "titulo (N casos): consecuencia." ("1 caso" for one).
    std::string recuento() const;
    // Each finding's line followed by its first kCasosEnResumen cases ("  - caso") and how many
    // more there are.
    std::string resumen() const;
    // The same with every case.
    std::string detalle() const;

private:
    Hallazgo& hallazgo(const std::string& titulo, const std::string& consecuencia);
    std::string escribir(std::size_t casosPorHallazgo) const;

    std::vector<Hallazgo> m_hallazgos;
};

}  // namespace qv
