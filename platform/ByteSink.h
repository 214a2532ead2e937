#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"
#include "platform/ReplacingFile.h"

namespace qv {

// Where a writer's bytes go, in order. write() throws on failure (TableError naming the file),
// so a writer never has to check; tests put a sink that fails after some bytes in its place.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// The bytes kept in memory.
class MemorySink : public ByteSink {
public:
    void write(std::string_view bytes) override { m_bytes.append(bytes); }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A file that did not exist, created with the mode a new file gets (0666 less the umask), for a
// folder only this run writes in. Small pieces are gathered before they are written; close()
// writes the rest and reports a failure the destructor would swallow.
class NewFileSink : public ByteSink {
public:
    // "No se puede crear la tabla PATH: …" when the file cannot be created.
    explicit NewFileSink(std::filesystem::path path);
    void write(std::string_view bytes) override;
    void close();

private:
    void flush();
    void writeNow(std::string_view bytes);

    std::filesystem::path m_path;
    FileDescriptor m_file;
    std::string m_buffer;
    off_t m_written = 0;
};

// A file written aside and put in place of PATH by commit() (platform/ReplacingFile): a failure
// leaves the earlier file untouched. "No se puede crear la tabla PATH: …" on any failure.
class ReplacingSink : public ByteSink {
public:
    explicit ReplacingSink(std::filesystem::path path);
    void write(std::string_view bytes) override;
    void commit();

private:
    [[noreturn]] void fail();

    ReplacingFile m_file;
};

}  // namespace qv
