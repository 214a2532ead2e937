#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qv::staged {

// How a run's staging folder (inside the work folder) replaces the work folder's files so that a
// crash at any instant leaves either the whole earlier set or the whole new one once the next run
// has recovered what was left:
//
//   1. the new files are written into the staging folder;
//   2. the work folder's earlier files are moved into its subfolder "anteriores", and all of it is
//      forced to the disk;
//   3. the marker ".confirmado" (listing the new files) is written and forced to the disk: from
//      here on the commit goes forward;
//   4. the new files are moved into the work folder, on the disk;
//   5. "anteriores", then the marker, then the staging folder are deleted.
//
// A commit that fails during 4 renames the marker to ".deshacer" and puts everything back.
// Nothing is deleted before its replacement is on the disk, and a staging folder holding the only
// copy of a file is never deleted.

// Staging folders are named PREFIX followed by random characters.
inline constexpr const char* kPrefix = ".provisional-";
inline constexpr const char* kSetAside = "anteriores";
inline constexpr const char* kForwardMarker = ".confirmado";
inline constexpr const char* kBackMarker = ".deshacer";

// A file's name as the work folder matches names: whatever its letter case.
std::string comparableName(const std::filesystem::path& file);

// The regular files directly in FOLDER whose names do not start with a dot, in name order.
// Error when the folder cannot be read.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder);

// Everything written so far in the work folder WORK (staging folders included), file contents and
// folder entries, on the disk; Error "No se puede escribir en WORK: ..." otherwise.
void makeDurable(const std::filesystem::path& work);

// Step 3: writes the forward marker listing NAMES, on the disk. Everything before it must be on
// the disk already (makeDurable).
void markForward(const std::filesystem::path& staging, const std::vector<std::string>& names);
// A failed step 4: the forward marker becomes the backward one.
void markBack(const std::filesystem::path& staging);

// Finishes a commit whose forward marker is on the disk: moves what is left of the new files into
// WORK, then deletes what was set aside and the staging folder. Error when a move fails; the
// staging folder is then kept.
void rollForward(const std::filesystem::path& staging, const std::filesystem::path& work);
// Undoes a commit that has no forward marker: new files the backward marker lists go back into
// the staging folder, the earlier files back into WORK, and the staging folder is deleted. Error
// when a move fails or a name is taken in WORK; the staging folder is then kept.
void rollBack(const std::filesystem::path& staging, const std::filesystem::path& work);

// True when deleting the staging folder loses nothing: nothing set aside, no forward marker.
bool safeToDiscard(const std::filesystem::path& staging);

// Finishes or undoes every staging folder a dead run left in WORK. Call it holding the work
// folder's run lock, before reading or replacing anything. Error, naming the folder, when one
// can be neither finished nor undone; it is kept.
void recoverInterrupted(const std::filesystem::path& work);

}  // namespace qv::staged
