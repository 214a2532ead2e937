#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A whole file read or written at once, byte for byte.
namespace qv::prueba {

// The bytes of FILE; empty when it cannot be read.
std::string leerArchivo(const std::filesystem::path& archivo);

// Writes BYTES to FILE, replacing what it held.
void escribirArchivo(const std::filesystem::path& archivo, std::string_view bytes);

// The lines of TEXTO, without their line ends.
std::vector<std::string> lineasDe(const std::string& texto);

}  // namespace qv::prueba
