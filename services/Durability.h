#pragma once

#include <filesystem>

namespace qv {

// Forces what was written to a file, or the entries of a folder (names added, renamed or
// removed), onto the disk, so that a power cut cannot undo it. Each answers 0 or the errno.
int syncFile(const std::filesystem::path& file);
int syncFolder(const std::filesystem::path& folder);
// Everything written on the file system that holds PATH, on the disk: one call where a commit
// would otherwise force a dozen files and folders one by one.
int syncFileSystemOf(const std::filesystem::path& path);

}  // namespace qv
