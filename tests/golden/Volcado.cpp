/*
 * Turns files into stable text for golden comparison. volcadoHex writes sixteen bytes per line as
 * offset, hex pairs and printable ASCII. volcadoTexto escapes bytes outside printable ASCII and
 * breaks lines between adjacent tags, and lineaDeResumen reduces a file to its size and SHA-256.
 * The folder functions walk the sorted list from entradasDe, so their output does not depend on
 * directory iteration order.
 */
#include "golden/Volcado.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "golden/Sha256.h"
#include "import/Fixtures.h"

namespace qv::prueba {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBytesPorLinea = 16;
// Ends a text dump line where the file has no line feed.
constexpr const char* kSinSalto = "\\\n";

bool imprimible(unsigned char c) {
    // Printable ASCII is space through tilde; 0x7F and above count as unprintable.
    return c >= 0x20 && c < 0x7F;
}

std::string cabecera(const std::string& nombre, std::size_t bytes) {
    return "== " + nombre + " (" + std::to_string(bytes) + " bytes)\n";
}

std::string lineaHex(const std::string& bytes, std::size_t desde) {
    // The last line may be short: hasta stops at the data's end, while the loop still pads to
    // sixteen columns so the ASCII column lines up.
    const std::size_t hasta = std::min(bytes.size(), desde + kBytesPorLinea);
    char trozo[24];
    // The offset is eight lower-case hex digits, e.g. 0x20 gives "00000020:".
    std::snprintf(trozo, sizeof trozo, "%08zx:", desde);
    std::string linea = trozo;
    std::string ascii;
    for (std::size_t i = desde; i < desde + kBytesPorLinea; ++i) {
        // A space before each even column groups the bytes in pairs, e.g. " 3c72 3e0a".
        if ((i - desde) % 2 == 0) {
            linea += ' ';
        }
        if (i >= hasta) {
            linea += "  ";
            continue;
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::snprintf(trozo, sizeof trozo, "%02x", c);
        linea += trozo;
        ascii += imprimible(c) ? static_cast<char>(c) : '.';
    }
    return linea + "  " + ascii + '\n';
}

// Paths relative to FOLDER in byte order; a folder's ends in '/'.
std::vector<std::string> entradasDe(const fs::path& carpeta) {
    std::vector<std::string> entradas;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(carpeta)) {
        // generic_string uses '/' on every platform, so the sorted names and the golden text match
        // across systems.
        std::string nombre = e.path().lexically_relative(carpeta).generic_string();
        if (e.is_directory()) {
            nombre += '/';
        }
        entradas.push_back(std::move(nombre));
    }
    // std::sort on strings orders by byte value, whatever order the directory listed them in.
    std::sort(entradas.begin(), entradas.end());
    return entradas;
}

}  // namespace

std::string volcadoHex(const std::string& nombre, const std::string& bytes) {
    std::string volcado = cabecera(nombre, bytes.size());
    for (std::size_t desde = 0; desde < bytes.size(); desde += kBytesPorLinea) {
        volcado += lineaHex(bytes, desde);
    }
    return volcado;
}

std::string volcadoTexto(const std::string& nombre, const std::string& bytes) {
    std::string volcado = cabecera(nombre, bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The backslash is escaped too, so a literal one cannot be confused with a \x escape or
        // with the kSinSalto marker.
        if (c == '\n' || c == '\t' || (imprimible(c) && c != '\\')) {
            volcado += bytes[i];
        } else {
            char trozo[8];
            std::snprintf(trozo, sizeof trozo, "\\x%02x", c);
            volcado += trozo;
        }
        // A backslash-newline between '>' and '<' splits one-line XML into a tag per line so diffs
        // point at the tag, while the marker shows that no byte stood there.
        if (c == '>' && i + 1 < bytes.size() && bytes[i + 1] == '<') {
            volcado += kSinSalto;
        }
    }
    // A final marker records that the file did not end in a line feed.
    if (!bytes.empty() && bytes.back() != '\n') {
        volcado += kSinSalto;
    }
    return volcado;
}

std::string lineaDeResumen(const std::string& nombre, const fs::path& archivo) {
    // The format is "name size hash" on one line, e.g. "a.xml 120 " followed by 64 hex digits.
    return nombre + ' ' + std::to_string(fs::file_size(archivo)) + ' ' + sha256DeArchivo(archivo) +
           '\n';
}

std::string volcadoHexDeCarpeta(const fs::path& carpeta) {
    std::string volcado;
    for (const std::string& nombre : entradasDe(carpeta)) {
        volcado += nombre.ends_with('/') ? "== " + nombre + " (folder)\n"
                                         : volcadoHex(nombre, leerArchivo(carpeta / nombre));
    }
    return volcado;
}

std::string resumenDeCarpeta(const fs::path& carpeta) {
    std::string resumen;
    for (const std::string& nombre : entradasDe(carpeta)) {
        resumen +=
            nombre.ends_with('/') ? nombre + " folder\n" : lineaDeResumen(nombre, carpeta / nombre);
    }
    return resumen;
}

}  // namespace qv::prueba
