#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace qv::cli {

// What quorvane-cli comprobar ends with.
enum class ResultadoComprobacion { nadaQueSenalar = 0, hayHallazgos = 1 };

// Runs the export of DOCUMENTO into a temporary work folder and, when CARPETATRABAJO holds a
// timetable, the import of a copy of it and of the document in another temporary folder; prints
// both integrity reports on OUT. Neither folder nor the document's folder changes, and no
// temporary file stays. Throws Error when the check cannot be made (a run that does not finish
// throws its last message).
ResultadoComprobacion comprobar(const std::filesystem::path& documento,
                                const std::optional<std::string>& plantilla,
                                const std::filesystem::path& carpetaTrabajo,
                                const std::filesystem::path& carpetaPrograma, std::ostream& out);

}  // namespace qv::cli
