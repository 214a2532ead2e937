/*
 * Sends bytes either to a newly created file or through ReplacingFile. NewFileSink gathers small
 * pieces in a buffer of up to 64 KiB and writes them with positioned writes at its own running
 * offset. close() must be called to write what is still gathered. ReplacingSink turns every
 * ReplacingFile failure into the same "cannot create" TableError.
 */
#include "platform/ByteSink.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/Error.h"
#include "platform/FileLock.h"

namespace qv {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

[[noreturn]] void cannotCreate(const std::filesystem::path& path, int errorNumber) {
    throw TableError(
        "No se puede crear la tabla " + path.string() + ": " + systemErrorText(errorNumber),
        path.string());
}

}  // namespace

NewFileSink::NewFileSink(std::filesystem::path path) : m_path(std::move(path)) {
    // O_EXCL makes the open fail when PATH already exists, so an existing file is never written
    // over here.
    m_file = FileDescriptor(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!m_file) {
        cannotCreate(m_path, errno);
    }
}

void NewFileSink::write(std::string_view bytes) {
    // Small pieces (a header, an end marker) are gathered; large ones (runs of rows) go straight
    // from where the writer keeps them: a copy would double the memory of a big table.
    if (m_buffer.size() + bytes.size() <= kPiece) {
        m_buffer.append(bytes);
        return;
    }
    // Flushing first keeps the order: with 60 KiB gathered and a 10 KiB piece, the 60 KiB go out,
    // then the piece.
    flush();
    writeNow(bytes);
}

void NewFileSink::flush() {
    writeNow(m_buffer);
    m_buffer.clear();
}

void NewFileSink::writeNow(std::string_view bytes) {
    int error = 0;
    if (!writeAll(m_file.get(), bytes, m_written, error)) {
        throw TableError(
            "No se puede escribir en " + m_path.string() + ": " + systemErrorText(error),
            m_path.string());
    }
    // The offset advances only after the whole piece is written, so the next piece lands right
    // after it.
    m_written += static_cast<off_t>(bytes.size());
}

void NewFileSink::close() {
    flush();
    if (!m_file.close()) {
        throw TableError(
            "No se puede escribir en " + m_path.string() + ": " + systemErrorText(errno),
            m_path.string());
    }
}

ReplacingSink::ReplacingSink(std::filesystem::path path) : m_file(std::move(path)) {
    if (!m_file.open()) {
        fail();
    }
}

void ReplacingSink::write(std::string_view bytes) {
    if (!m_file.write(bytes)) {
        fail();
    }
}

void ReplacingSink::commit() {
    if (!m_file.commit()) {
        fail();
    }
}

void ReplacingSink::fail() {
    // The path and errno come from ReplacingFile's record of its failure.
    cannotCreate(m_file.target(), m_file.errorNumber());
}

}  // namespace qv
