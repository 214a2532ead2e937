#pragma once

#include <filesystem>
#include <string>

namespace qv::prueba {

// A fresh folder under the system's temporary folder, removed with everything in it.
class CarpetaTemporal {
public:
    CarpetaTemporal();
    ~CarpetaTemporal();
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& nombre) const { return m_path / nombre; }
    // Files and folders directly inside, e.g. to see that nothing was left behind.
    int entradas() const;

private:
    std::filesystem::path m_path;
};

}  // namespace qv::prueba
