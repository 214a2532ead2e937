#include "bench/DocumentoRepetido.h"

#include <stdexcept>

namespace qv::bench {

namespace {

// Repeats the records of the group SEQ in place; the synthetic document closes a group with a
// line of its own at four blanks of indentation, its records at six.
void repetirGrupo(std::string& xml, const std::string& seq, int repeticiones) {
    const std::size_t apertura = xml.find("<grupo_datos seq=\"" + seq + "\"");
    if (apertura == std::string::npos) {
        throw std::logic_error("el documento sintético no tiene el grupo " + seq);
    }
    const std::size_t inicio = xml.find('\n', apertura) + 1;
    const std::size_t fin = xml.find("\n    </grupo_datos>\n", inicio) + 1;
    const std::string registros = xml.substr(inicio, fin - inicio);
    std::string repetidos;
    repetidos.reserve(registros.size() * static_cast<std::size_t>(repeticiones));
    for (int i = 0; i < repeticiones; ++i) {
        repetidos += registros;
    }
    xml.replace(inicio, fin - inicio, repetidos);
}

}  // namespace

std::string documentoRepetido(const Tamano& tamano, int repeticiones) {
    std::string xml = documentoSintetico(tamano);
    repetirGrupo(xml, "UNIDADES", repeticiones);
    repetirGrupo(xml, "MATERIAS", repeticiones);
    return xml;
}

}  // namespace qv::bench
