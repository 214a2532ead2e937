#pragma once

#include <filesystem>
#include <string_view>

// Small helpers shared by the fuzz targets.
namespace qv::fuzz {

// Writes BYTES to FILE, replacing it.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace qv::fuzz
