#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"

namespace qv {

// A file written aside and put in place of its target by commit(), so that a failure at any
// point leaves whatever file was there untouched. Where the file system allows it, the bytes
// go to a file without a name, which a process killed before commit cannot leave behind; it
// gets a hidden name beside the target (".TARGET.RANDOM.tmp") only just before the rename.
// Elsewhere it has that name from the start. A named temporary is locked (flock) while its
// writer lives, and opening a writer removes those of the same target no one holds any more.
// The target gets the mode a new file gets (0666 less the umask). Each step answers false on
// failure, with errorNumber().
class ReplacingFile {
public:
    enum class Temporary {
        UnnamedWherePossible,
        Named,  // as where the file system cannot make unnamed files
    };

    explicit ReplacingFile(std::filesystem::path target,
                           Temporary temporary = Temporary::UnnamedWherePossible);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open();
    bool write(std::string_view bytes);
    // Has the file reach the disk, renames it over the target and has the rename reach the
    // disk too. After a failure the earlier target is untouched unless the rename was done.
    bool commit();
    int errorNumber() const { return m_error; }
    const std::filesystem::path& target() const { return m_target; }

private:
    bool openUnnamed(bool& supported);
    bool openNamed();
    bool giveName();
    bool flush();
    bool fail(int errorNumber);
    void discard();

    std::filesystem::path m_target;
    Temporary m_temporary;
    FileDescriptor m_folder;
    FileDescriptor m_file;
    std::string m_name;  // of the temporary in the folder; empty while it has none
    std::string m_buffer;
    off_t m_written = 0;
    int m_error = 0;
};

}  // namespace qv
