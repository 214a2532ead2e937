#pragma once

#include <filesystem>
#include <string>

namespace qv {

// A new, empty folder in the system's temporary folder, removed with everything in it when the
// object goes.
class TemporaryFolder {
public:
    // PREFIX begins the folder's name. Error when it cannot be made.
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace qv
