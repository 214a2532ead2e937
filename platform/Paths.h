#pragma once

#include <filesystem>
#include <string>

// The fixed places of the tool.
namespace qv {

// The folder of the running executable.
std::filesystem::path programFolder();

// The running executable itself, every link resolved (/proc/self/exe on Linux).
std::filesystem::path executablePath();

// FOLDER/NAME, matched against existing files whatever their letter case; when none exists,
// FOLDER/NAME as given (the name a file we create gets).
std::filesystem::path findFile(const std::filesystem::path& folder, const std::string& name);

// The production index beside TABLEPATH: the same name with the extension .MDX, matched whatever
// its letter case.
std::filesystem::path indexPathFor(const std::filesystem::path& tablePath);

// True when a regular file exists at the path (an empty path counts as missing).
bool fileExists(const std::filesystem::path& path);

}  // namespace qv
