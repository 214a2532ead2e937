#pragma once

#include <filesystem>

namespace qv {

// Refuses a SOLUC.DBF whose file holds rows past the count in its header: the timetabling
// program may be half way through saving it, and reading by the count would import part of the
// timetable, or none of it, without a word. TableError names the file and both counts. Only
// whole rows that start with a deletion flag count: an end marker, a cut-off row or other bytes
// left after the rows are no data.
void comprobarSolucCompleta(const std::filesystem::path& soluc);

}  // namespace qv
