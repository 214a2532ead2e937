#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qv {

// A uniquely named folder inside the work folder where an export writes its tables, so that the
// work folder changes only once the whole run has succeeded, and then in a way that survives a
// crash at any instant (platform/StagedCommit.h). The destructor removes the folder and
// everything in it unless it holds the only copy of an earlier file. Make it only while holding
// the work folder's run lock.
class CarpetaProvisional {
public:
    // Creates the folder inside CARPETATRABAJO; Error when it cannot be made.
    explicit CarpetaProvisional(std::filesystem::path carpetaTrabajo);
    ~CarpetaProvisional();
    CarpetaProvisional(const CarpetaProvisional&) = delete;
    CarpetaProvisional& operator=(const CarpetaProvisional&) = delete;

    // Where the run writes instead of the work folder.
    const std::filesystem::path& ruta() const { return m_ruta; }

    // Moves every file written here into the work folder and takes the work folder's files
    // named in RETIRADOS away. Both replace the work folder's files of those names whatever
    // their letter case. A file to be replaced or taken away that another program holds ends
    // with TableError before anything changes; a move that fails puts everything back and ends
    // with TableError. When even putting back fails, the earlier files stay in this folder for the
    // next run to restore, and the error says so.
    void confirmar(const std::vector<std::string>& retirados);

private:
    std::filesystem::path m_carpetaTrabajo;
    std::filesystem::path m_ruta;
};

}  // namespace qv
