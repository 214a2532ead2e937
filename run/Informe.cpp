/*
 * Collects findings by title and renders them at three levels of detail. All three go through
 * escribir, which only changes how many listed cases it shows.
 */
#include "run/Informe.h"

#include <algorithm>
#include <limits>

namespace qv {

Informe::Hallazgo& Informe::hallazgo(const std::string& titulo, const std::string& consecuencia) {
    // Findings are matched by title alone, so a later call's CONSECUENCIA is ignored.
    for (Hallazgo& h : m_hallazgos) {
        if (h.titulo == titulo) {
            return h;
        }
    }
    m_hallazgos.push_back({titulo, consecuencia, {}, 0});
    return m_hallazgos.back();
}

void Informe::anotar(const std::string& titulo, const std::string& consecuencia, std::string caso) {
    hallazgo(titulo, consecuencia).casos.push_back(std::move(caso));
}

void Informe::contar(const std::string& titulo, const std::string& consecuencia, std::size_t n) {
    // A zero count adds nothing, so a finding is never created without a case.
    if (n == 0) {
        return;
    }
    hallazgo(titulo, consecuencia).sinDetalle += n;
}

std::string Informe::escribir(std::size_t casosPorHallazgo) const {
    std::string texto;
    for (const Hallazgo& h : m_hallazgos) {
        texto += h.titulo + " (" + std::to_string(h.numero()) +
                 (h.numero() == 1 ? " caso): " : " casos): ") + h.consecuencia + ".\n";
        const std::size_t mostrados = std::min(casosPorHallazgo, h.casos.size());
        for (std::size_t c = 0; c < mostrados; ++c) {
            texto += "  - " + h.casos[c] + "\n";
        }
        // The header's count includes cases counted without text, but this line counts only listed
        // ones: seven listed cases in the summary show five and "… y 2 más". A limit of 0 leaves
        // the line out.
        if (casosPorHallazgo > 0 && mostrados < h.casos.size()) {
            texto += "  … y " + std::to_string(h.casos.size() - mostrados) + " más\n";
        }
    }
    return texto;
}

std::string Informe::recuento() const {
    return escribir(0);
}

std::string Informe::resumen() const {
    return escribir(kCasosEnResumen);
}

std::string Informe::detalle() const {
    return escribir(std::numeric_limits<std::size_t>::max());
}

}  // namespace qv
