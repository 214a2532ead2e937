#pragma once

#include <filesystem>
#include <vector>

namespace qv {

// Refuses a run on tables that another program holds (has open, whatever its locks, or has
// locked): looks at each of TABLAS (.DBF files) and the .MDX beside it, all in one look, and
// throws the TableError of the first one held, in the words a table open uses. Our own open
// tables do not count.
void rechazarTablasEnUso(const std::vector<std::filesystem::path>& tablas);

}  // namespace qv
