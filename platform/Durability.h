#pragma once

#include <filesystem>

namespace qv {

// Everything written on the file system that holds PATH (file contents and folder entries: names
// added, renamed or removed), on the disk, so that a power cut cannot undo it. One call where a
// commit would otherwise force a dozen files and folders one by one. Answers 0 or the errno.
int syncFileSystemOf(const std::filesystem::path& path);

}  // namespace qv
