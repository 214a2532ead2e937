#include "fuzz/FuzzSupport.h"

#include <fstream>
#include <stdexcept>

namespace qv::fuzz {

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace qv::fuzz
