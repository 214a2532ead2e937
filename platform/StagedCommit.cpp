/*
 * Brings new files into a work folder through a staging folder so that a run interrupted at any
 * point can be finished or undone by the next one. markForward writes the forward marker with the
 * names of the new files; rollForward moves the staging folder's files into the work folder, makes
 * them durable and deletes the staging folder. markBack renames that marker to the back marker,
 * after which rollBack returns placed new files to staging and the files in kSetAside to the work
 * folder. recoverInterrupted scans the work folder for staging folders and decides by the forward
 * marker alone which way each one goes.
 */
#include "platform/StagedCommit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <system_error>

#include "platform/Durability.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Text.h"

namespace qv::staged {

namespace fs = std::filesystem;

namespace {

void move(const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        // std::rename replaces an existing file at the destination.
        throw Error("No se puede mover '" + from.string() + "' a '" + to.string() +
                    "': " + systemErrorText(errno));
    }
}

// Names in FOLDER (any kind of entry), compared without regard to letter case.
std::set<std::string> namesIn(const fs::path& folder) {
    // Lowercased, so that a clash is found whatever the letter case.
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.insert(comparableName(it->path()));
    }
    if (ec) {
        throw Error("No se puede leer la carpeta '" + folder.string() +
                    "': " + systemErrorText(ec.value()));
    }
    return names;
}

std::vector<std::string> linesOf(const fs::path& file) {
    std::vector<std::string> lines;
    // A missing or unreadable file gives no lines; empty lines are skipped.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Deletes a staging folder whose fate is settled: what was set aside first, so that a crash half
// way never leaves set-aside files without the marker that says where they belong.
void discard(const fs::path& staging) {
    std::error_code ec;
    fs::remove_all(staging / kSetAside, ec);
    if (ec) {
        throw Error("No se puede borrar la carpeta '" + (staging / kSetAside).string() +
                    "': " + systemErrorText(ec.value()));
    }
    // With nothing set aside left, what remains goes in any order: new files not placed (only
    // when undoing) and a marker, which alone leads the next run to the same end.
    fs::remove_all(staging, ec);
    if (ec) {
        throw Error("No se puede borrar la carpeta '" + staging.string() +
                    "': " + systemErrorText(ec.value()));
    }
}

bool hasEntries(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    return !ec && it != fs::directory_iterator();
}

}  // namespace

std::string comparableName(const fs::path& file) {
    return lowerAZ(file.filename().string());
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Dot-names and anything that is not a regular file are skipped, so the kSetAside folder
        // is never moved; is_regular_file follows symlinks.
        if (!name.empty() && name[0] != '.' && it->is_regular_file(ec)) {
            files.push_back(it->path());
        }
    }
    if (ec) {
        throw Error("No se puede leer la carpeta '" + folder.string() +
                    "': " + systemErrorText(ec.value()));
    }
    // Sorted so that the order of moves does not depend on the directory listing.
    std::sort(files.begin(), files.end());
    return files;
}

void makeDurable(const fs::path& work) {
    // A nonzero result is taken as the errno.
    if (const int error = syncFileSystemOf(work)) {
        throw Error("No se puede escribir en " + work.string() + ": " + systemErrorText(error));
    }
}

void markForward(const fs::path& staging, const std::vector<std::string>& names) {
    const fs::path marker = staging / kForwardMarker;
    {
        std::ofstream out(marker, std::ios::binary | std::ios::trunc);
        for (const std::string& name : names) {
            out << name << '\n';
        }
        out.flush();
        if (!out) {
            throw Error("No se puede escribir en " + marker.string() + ": " +
                        systemErrorText(errno ? errno : EIO));
        }
    }
    makeDurable(staging);
}

void markBack(const fs::path& staging) {
    // Renaming keeps the list of names and removes the forward marker in one step, so from here on
    // recoverInterrupted rolls back.
    move(staging / kForwardMarker, staging / kBackMarker);
    makeDurable(staging);
}

void rollForward(const fs::path& staging, const fs::path& work) {
    // Files already moved are no longer in staging, so after a crash the next run moves only the
    // rest.
    for (const fs::path& newFile : filesIn(staging)) {
        move(newFile, work / newFile.filename());
    }
    // The new files must be in place on the disk before the earlier ones may go.
    makeDurable(work);
    discard(staging);
}

void rollBack(const fs::path& staging, const fs::path& work) {
    const fs::path backMarker = staging / kBackMarker;
    if (fs::exists(backMarker)) {
        // New files already placed go back where they came from, out of the earlier ones' way.
        for (const std::string& name : linesOf(backMarker)) {
            std::error_code ec;
            // A name already back in staging is skipped, so running this again after a crash never
            // overwrites a file.
            if (!fs::exists(staging / name, ec) && fs::is_regular_file(work / name, ec)) {
                move(work / name, staging / name);
            }
        }
    }
    const fs::path setAside = staging / kSetAside;
    if (fs::is_directory(setAside)) {
        // Every clash is checked before the first move, so a clash throws with nothing moved.
        const std::set<std::string> taken = namesIn(work);
        for (const fs::path& earlier : filesIn(setAside)) {
            if (taken.count(comparableName(earlier)) != 0) {
                throw Error("No se puede devolver '" + earlier.string() +
                            "' a la carpeta de trabajo: ya hay allí otro archivo con ese nombre");
            }
        }
        for (const fs::path& earlier : filesIn(setAside)) {
            move(earlier, work / earlier.filename());
        }
    }
    // The restored files reach the disk before the staging folder, the last record of them, is
    // deleted.
    makeDurable(work);
    discard(staging);
}

// True when deleting the staging folder loses nothing: no forward marker, and a set-aside folder
// that is empty, missing or unreadable.
bool safeToDiscard(const fs::path& staging) {
    std::error_code ec;
    return !fs::exists(staging / kForwardMarker, ec) && !hasEntries(staging / kSetAside);
}

void recoverInterrupted(const fs::path& work) {
    std::vector<fs::path> left;
    std::error_code ec;
    for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind(kPrefix, 0) == 0 && it->is_directory(ec)) {
            left.push_back(it->path());
        }
    }
    // Folders are handled in name order; the first that cannot be settled throws, and it and those
    // after it are kept for a later run.
    std::sort(left.begin(), left.end());
    for (const fs::path& staging : left) {
        try {
            if (fs::exists(staging / kForwardMarker)) {
                rollForward(staging, work);
            } else {
                rollBack(staging, work);
            }
        } catch (const Error& e) {
            throw Error(
                "Un traspaso anterior quedó interrumpido y no se puede completar ni "
                "deshacer: sus archivos se conservan en '" +
                staging.string() + "'. " + e.what());
        }
    }
}

}  // namespace qv::staged
