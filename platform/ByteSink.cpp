#include "platform/ByteSink.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/Error.h"
#include "platform/FileLock.h"

namespace qv {

namespace {

constexpr std::size_t kPiece = 1 << 20;

[[noreturn]] void cannotCreate(const std::filesystem::path& path, int errorNumber) {
    throw TableError(
        "No se puede crear la tabla " + path.string() + ": " + systemErrorText(errorNumber),
        path.string());
}

}  // namespace

NewFileSink::NewFileSink(std::filesystem::path path) : m_path(std::move(path)) {
    m_file = FileDescriptor(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!m_file) {
        cannotCreate(m_path, errno);
    }
}

void NewFileSink::write(std::string_view bytes) {
    m_buffer.append(bytes);
    if (m_buffer.size() >= kPiece) {
        flush();
    }
}

void NewFileSink::flush() {
    int error = 0;
    if (!writeAll(m_file.get(), m_buffer, m_written, error)) {
        throw TableError(
            "No se puede escribir en " + m_path.string() + ": " + systemErrorText(error),
            m_path.string());
    }
    m_written += static_cast<off_t>(m_buffer.size());
    m_buffer.clear();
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
    cannotCreate(m_file.target(), m_file.errorNumber());
}

}  // namespace qv
