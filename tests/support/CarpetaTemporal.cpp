#include "support/CarpetaTemporal.h"

#include <stdlib.h>

#include <iterator>
#include <stdexcept>
#include <system_error>

namespace qv::prueba {

namespace fs = std::filesystem;

CarpetaTemporal::CarpetaTemporal() {
    std::string plantilla = (fs::temp_directory_path() / "qv-prueba-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = plantilla;
}

CarpetaTemporal::~CarpetaTemporal() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

int CarpetaTemporal::entradas() const {
    return static_cast<int>(std::distance(fs::directory_iterator(m_path), {}));
}

}  // namespace qv::prueba
