#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

// The export and the import run as a person would run them, with the clock stopped, so what
// they write depends on their input alone.
namespace qv::prueba {

// 5 March 2027, 09:07:02 local time: the moment every run here takes as now.
std::tm momentoFijo();

// Exports DOCUMENTO into the work folder TRABAJO, with the level table of PROGRAMA and hour
// template 1; the messages the run showed.
std::vector<std::string> exportarConRelojFijo(const std::filesystem::path& documento,
                                              const std::filesystem::path& trabajo,
                                              const std::filesystem::path& programa);

// Imports the SOLUC.DBF of TRABAJO against DOCUMENTO; the messages the run showed.
std::vector<std::string> importarConRelojFijo(const std::filesystem::path& documento,
                                              const std::filesystem::path& trabajo,
                                              const std::filesystem::path& programa);

}  // namespace qv::prueba
