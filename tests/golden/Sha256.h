#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace qv::prueba {

// SHA-256 (FIPS 180-4) fed in pieces: the fingerprint of a file too large to keep as a golden.
class Sha256 {
public:
    Sha256();
    void update(const void* data, std::size_t size);
    // The digest as 64 lower-case hexadecimal digits; the object is spent afterwards.
    std::string hex();

private:
    void block(const unsigned char* data);

    std::array<std::uint32_t, 8> m_state;
    std::array<unsigned char, 64> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};

// The SHA-256 of FILE's bytes, read a piece at a time.
std::string sha256DeArchivo(const std::filesystem::path& archivo);

}  // namespace qv::prueba
