/*
 * Keeps two process-wide registries in function-local statics: a write counter per file, and a
 * list of deferred writers keyed by owner pointer. Before an object reads a file, writePendingOf
 * or writePendingIn runs the deferred writers of the other objects, so their rows reach the file
 * first. Writers are run from a copy of the list, which lets a writer call forgetPendingWrites
 * while the loop is running.
 */
#include "dbase/FileChanges.h"

#include <map>
#include <vector>

namespace qv {

namespace {

std::map<FileIdentity, std::uint64_t>& counters() {
    static std::map<FileIdentity, std::uint64_t> perFile;
    return perFile;
}

struct PendingWriter {
    FileIdentity file;
    FileIdentity folder;
    const void* owner = nullptr;
    std::function<void()> write;
};

// Few at a time: one per table being exported.
std::vector<PendingWriter>& pendingWriters() {
    static std::vector<PendingWriter> writers;
    return writers;
}

// A writer unregisters itself while writing, so the list is copied before running any.
void runWriters(const std::vector<PendingWriter>& chosen) {
    // An exception from one writer ends the loop, so the writers chosen after it do not run.
    for (const PendingWriter& w : chosen) {
        w.write();
    }
}

}  // namespace

std::uint64_t fileChangeCount(const FileIdentity& file) {
    // find is used instead of operator[], so asking about a file never seen returns 0 without
    // adding an entry.
    auto found = counters().find(file);
    return found == counters().end() ? 0 : found->second;
}

void noteFileChange(const FileIdentity& file) {
    // operator[] starts a new file at 0, so its first write counts as 1.
    ++counters()[file];
}

void notePendingWrites(const FileIdentity& file, const FileIdentity& folder, const void* owner,
                       std::function<void()> write) {
    // There is at most one entry per owner: registering again replaces its file, folder and
    // callback.
    for (PendingWriter& w : pendingWriters()) {
        if (w.owner == owner) {
            w = {file, folder, owner, std::move(write)};
            return;
        }
    }
    pendingWriters().push_back({file, folder, owner, std::move(write)});
}

void forgetPendingWrites(const void* owner) {
    auto& writers = pendingWriters();
    std::erase_if(writers, [&](const PendingWriter& w) { return w.owner == owner; });
}

void writePendingOf(const FileIdentity& file, const void* except) {
    if (pendingWriters().empty()) {
        return;
    }
    std::vector<PendingWriter> chosen;
    for (const PendingWriter& w : pendingWriters()) {
        // The calling object is skipped so that it does not flush itself mid-read.
        if (w.file == file && w.owner != except) {
            chosen.push_back(w);
        }
    }
    runWriters(chosen);
}

void writePendingIn(const FileIdentity& folder) {
    std::vector<PendingWriter> chosen;
    for (const PendingWriter& w : pendingWriters()) {
        // Every owner whose folder matches is chosen, whichever file it holds.
        if (w.folder == folder) {
            chosen.push_back(w);
        }
    }
    runWriters(chosen);
}

}  // namespace qv
