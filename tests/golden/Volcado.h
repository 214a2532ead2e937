#pragma once

#include <filesystem>
#include <string>

// How the files a run writes are written down in a golden file.
namespace qv::prueba {

// "== NAME (N bytes)", then 16 bytes a line as xxd shows them: offset, hex, printable ASCII.
std::string volcadoHex(const std::string& nombre, const std::string& bytes);

// "== NAME (N bytes)", then the file's text broken after each line feed and between '>' and
// '<'. A dump line ending in a lone '\' is followed in the file by no line feed; a byte outside
// printable ASCII (tab aside) and the backslash itself are written \xNN.
std::string volcadoTexto(const std::string& nombre, const std::string& bytes);

// "NAME SIZE SHA-256" of the file at PATH, with a line feed.
std::string lineaDeResumen(const std::string& nombre, const std::filesystem::path& archivo);

// Everything under FOLDER in byte order of its path relative to FOLDER: each file by volcadoHex,
// each folder as a line "== NAME/ (folder)".
std::string volcadoHexDeCarpeta(const std::filesystem::path& carpeta);

// Everything under FOLDER in the same order: each file by lineaDeResumen, each folder as a line
// "NAME/ folder".
std::string resumenDeCarpeta(const std::filesystem::path& carpeta);

}  // namespace qv::prueba
