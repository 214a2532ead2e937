#pragma once

#include <filesystem>
#include <string>

#include "platform/TemporaryFolder.h"

namespace qv::prueba {

// A fresh folder under the system's temporary folder, removed with everything in it.
class CarpetaTemporal {
public:
    const std::filesystem::path& path() const { return m_carpeta.path(); }
    std::filesystem::path operator/(const std::string& nombre) const { return path() / nombre; }
    // Files and folders directly inside, e.g. to see that nothing was left behind.
    int entradas() const;

private:
    TemporaryFolder m_carpeta{"qv-prueba-"};
};

}  // namespace qv::prueba
