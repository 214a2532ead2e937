/*
 * Counts the entries directly inside the temporary folder by walking a non-recursive directory
 * iterator to its end.
 */
#include "support/CarpetaTemporal.h"

#include <iterator>

namespace qv::prueba {

int CarpetaTemporal::entradas() const {
    namespace fs = std::filesystem;
    return static_cast<int>(std::distance(fs::directory_iterator(path()), {}));
}

}  // namespace qv::prueba
