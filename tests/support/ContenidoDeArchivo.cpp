/*
 * Reads and writes whole files in binary mode, so line ends pass through unchanged, and splits
 * text into lines for checks one line at a time.
 */
#include "support/ContenidoDeArchivo.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace qv::prueba {

std::string leerArchivo(const std::filesystem::path& archivo) {
    std::ifstream in(archivo, std::ios::binary);
    // A file that cannot be opened gives a stream whose iterator starts at its end, so the result
    // is empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void escribirArchivo(const std::filesystem::path& archivo, std::string_view bytes) {
    std::ofstream out(archivo, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that fails to open also lands here, since a failed stream writes nothing and stays
    // failed.
    if (!out) {
        throw std::runtime_error("cannot write " + archivo.string());
    }
}

std::vector<std::string> lineasDe(const std::string& texto) {
    std::vector<std::string> lineas;
    std::istringstream in(texto);
    // getline drops each '\n', and a trailing one adds no empty line: "a\nb\n" and "a\nb" both
    // give {"a", "b"}.
    for (std::string linea; std::getline(in, linea);) {
        lineas.push_back(linea);
    }
    return lineas;
}

}  // namespace qv::prueba
