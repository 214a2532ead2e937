/*
 * Implements the grid-style cursor over one dBase table: Impl holds the TableReader, a position
 * among live rows, eof and bof flags and, while editing, a copy of the row's bytes. Navigation
 * first posts any row being edited; first() and post() compare the file's size and modification
 * time with the stamp taken at the last read and re-read the file when they differ. post() writes
 * the buffer at the record's file offset and the header date, re-reads, then rebuilds the whole
 * production index from every stored record. Tags are checked once at open(); an index with a tag
 * this code cannot rebuild makes edit() and post() fail.
 */
#include "dbase/Table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "dbase/DbfValue.h"
#include "platform/CalendarDate.h"
#include "platform/Error.h"
#include "platform/FileDescriptor.h"
#include "platform/Text.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// What tells an object that its file changed under it.
struct Stamp {
    // Stays -1 when fstat fails, so such a stamp differs from one taken on a readable file and
    // forces a re-read.
    off_t size = -1;
    timespec modified{};
    bool operator==(const Stamp& o) const {
        return size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

// Read with fstat on the descriptor the reader holds, giving size and modification time to the
// nanosecond.
Stamp stampOf(const LockedFile& file) {
    Stamp stamp;
    struct stat info {};
    if (::fstat(file.fd(), &info) == 0) {
        stamp.size = info.st_size;
        stamp.modified = info.st_mtim;
    }
    return stamp;
}

// Whether a tag keys plainly on a field with the key our index writer would give it, so that
// a post can keep it in step with the rows.
int maintainedField(const TableReader& reader, const mdx::Tag& tag) {
    // The expression is trimmed and looked up as a field name; a tag that is not plain, or whose
    // expression names no field, gives -1.
    const int field = reader.findField(trimmed(tag.expression));
    if (!tag.plain || field < 0) {
        return -1;
    }
    const dbf::Field& f = reader.header().fields[static_cast<size_t>(field)];
    const mdx::Tag expected = mdx::tagFor(tag.name, f, tag.created);
    // Type and length must match what tagFor builds for this field, so rebuilt keys have the width
    // the tag declares; a date tag on a date field is accepted whatever its length.
    const bool usable = (tag.keyType == expected.keyType && tag.keyLength == expected.keyLength) ||
                        (tag.keyType == 'D' && f.type == 'D');
    return usable ? field : -1;
}

}  // namespace

struct Table::Impl {
    std::string objectName;
    fs::path folder;
    std::string fileName;

    std::optional<TableReader> reader;
    Stamp stamp;
    std::vector<int> tagField;  // the field each tag keys on; -1 when we cannot maintain it

    // Index into the live rows (TableReader's row numbers, not file positions); -1 when there is
    // no current row.
    int pos = -1;
    bool eof = true;
    bool bof = true;

    TableState state = TableState::Inactive;
    // The whole record of the row being edited, copied at edit() and changed by setString; empty
    // outside Edit.
    std::string buffer;
    int editing = -1;  // the row being edited

    std::string shownPath() const {
        return reader ? reader->path().string() : (folder / fileName).string();
    }

    [[noreturn]] void fail(const std::string& message) const {
        throw TableError(message, shownPath());
    }

    // Every operation that needs the reader goes through this, so a closed table raises TableError
    // instead of reading an empty optional.
    const TableReader& open() const {
        if (!reader) {
            fail("La tabla " + shownPath() + " no está abierta");
        }
        return *reader;
    }

    int rows() const { return reader ? reader->rowCount() : 0; }

    void goFirst() {
        pos = rows() == 0 ? -1 : 0;
        bof = true;
        eof = rows() == 0;
    }

    // The row at file position RECORD; -1 when it is no live row.
    int rowOf(size_t record) const {
        // Linear scan of the live rows comparing file positions; a deleted or vanished record
        // gives -1.
        for (int r = 0; r < rows(); ++r) {
            if (reader->recordOf(r) == record) {
                return r;
            }
        }
        return -1;
    }

    // Reads the file again and stays on the row that was current, if it is still there.
    void reread() {
        // The current row is remembered by file position, since a re-read can shift live row
        // numbers when rows before it are added or deleted.
        const std::optional<size_t> current =
            pos >= 0 && pos < rows() ? std::optional(reader->recordOf(pos)) : std::nullopt;
        reader->reread();
        stamp = stampOf(reader->file());
        const int found = current ? rowOf(*current) : -1;
        if (found >= 0) {
            pos = found;
        } else if (rows() == 0) {
            pos = -1;
            eof = bof = true;
        } else {
            // The current record is gone: pos is clamped into range, e.g. pos 5 with 3 rows left
            // becomes 2, and -1 with rows present becomes 0; eof and bof keep their values.
            pos = std::min(std::max(pos, 0), rows() - 1);
        }
    }

    // Re-reads the file when some object or program wrote it since we last looked.
    void refreshIfChanged() {
        if (!(stampOf(reader->file()) == stamp)) {
            reread();
        }
    }

    // Leaving a row being edited posts it, as moving off a row in a grid does.
    void checkBrowseMode() {
        // post() can throw, so a move that meets a row it cannot post fails before changing the
        // position.
        if (state == TableState::Edit) {
            post();
        }
    }

    // Checked in order: the table file, then every tag, since post rebuilds the whole index and
    // any tag without a field blocks it, then the index file. Without an index only the table file
    // counts.
    void requireWritable() const {
        if (!reader->file().writable()) {
            fail("No se puede escribir en la tabla " + shownPath() + ": es de solo lectura");
        }
        if (!reader->hasIndex()) {
            return;
        }
        for (size_t t = 0; t < tagField.size(); ++t) {
            if (tagField[t] < 0) {
                fail("No se puede escribir en la tabla " + shownPath() + ": su índice " +
                     reader->indexPath().string() + " tiene la etiqueta " +
                     reader->index().tags[t].name + ", que este programa no sabe mantener");
            }
        }
        if (!reader->indexFile().writable()) {
            fail("No se puede escribir en el índice " + reader->indexPath().string() +
                 ": es de solo lectura");
        }
    }

    void writeOrFail(int fd, std::string_view data, off_t offset, const fs::path& what) const {
        int error = 0;
        if (!writeAll(fd, data, offset, error)) {
            fail("No se puede escribir en " + what.string() + ": " + systemErrorText(error));
        }
    }

    void rewriteIndex(const CalendarDate& date) {
        if (!reader->hasIndex()) {
            return;
        }
        const dbf::Header& header = reader->header();
        const RowStore& records = reader->records();
        const mdx::IndexFile& index = reader->index();
        std::vector<std::vector<mdx::Entry>> perTag;
        // tagField[t] is at least 0 here: requireWritable, run at the start of post, fails on any
        // -1.
        for (size_t t = 0; t < index.tags.size(); ++t) {
            const dbf::Field& f = header.fields[static_cast<size_t>(tagField[t])];
            std::vector<mdx::Entry> entries;
            entries.reserve(records.size());
            // Rows flagged deleted keep their keys, as dBase does.
            for (size_t r = 0; r < records.size(); ++r) {
                // r + 1 turns the 0-based file position into the record number the index stores,
                // e.g. the third record of the file gets 3.
                entries.push_back({mdx::keyFor(f,
                                               records[r].substr(static_cast<size_t>(f.offset),
                                                                 static_cast<size_t>(f.width)),
                                               index.tags[t]),
                                   static_cast<std::uint32_t>(r + 1)});
            }
            mdx::sortEntries(index.tags[t].keyType, entries);
            perTag.push_back(std::move(entries));
        }
        // The new index is written from offset 0 and then cut to its length, so a shorter file
        // keeps no bytes of the old one past its end.
        const std::string content = mdx::build(index, perTag, date);
        const LockedFile& file = reader->indexFile();
        writeOrFail(file.fd(), content, 0, reader->indexPath());
        if (::ftruncate(file.fd(), static_cast<off_t>(content.size())) != 0) {
            fail("No se puede escribir en " + reader->indexPath().string() + ": " +
                 systemErrorText(errno));
        }
    }

    void post() {
        if (state != TableState::Edit) {
            return;
        }
        requireWritable();
        // Taken as a file position before refreshIfChanged, whose re-read may renumber the live
        // rows while file positions stay put.
        const size_t record = reader->recordOf(editing);
        refreshIfChanged();
        const CalendarDate date = localToday();
        const dbf::Header& header = reader->header();
        // E.g. headerLength 97, recordLength 50 and record 3 give offset 97 + 150 = 247.
        const off_t offset = static_cast<off_t>(header.headerLength) +
                             static_cast<off_t>(record) * header.recordLength;
        writeOrFail(reader->file().fd(), buffer, offset, reader->path());
        // Only the first three bytes of what dateAndCountBytes returns are written at kDateOffset;
        // the bytes after them stay as the file has them.
        writeOrFail(reader->file().fd(),
                    dbf::dateAndCountBytes(date, header.recordCount).substr(0, 3), dbf::kDateOffset,
                    reader->path());
        // Reached only when both writes succeeded; a throw above leaves the row in Edit with its
        // buffer, so post() can be called again.
        state = TableState::Browse;
        buffer.clear();
        editing = -1;
        // Set before reread(), which then keeps this same record current.
        pos = rowOf(record);
        reread();
        // eof and bof are cleared only when the row is still live after the re-read.
        if (pos >= 0) {
            eof = bof = false;
        }
        // Last: the row is in the table by now, so a failure here must not post it twice.
        rewriteIndex(date);
    }

    void requireEditing(int field) const {
        if (state != TableState::Edit) {
            fail("La tabla " + shownPath() +
                 " no está en modo de edición: no se puede cambiar el campo " +
                 reader->header().fields[static_cast<size_t>(field)].name);
        }
    }
};

// Only binds the names; nothing is opened or read until open().
Table::Table(fs::path folder, std::string fileName, std::string objectName)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->folder = std::move(folder);
    m_impl->fileName = std::move(fileName);
    m_impl->objectName = std::move(objectName);
}

Table::~Table() = default;
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;

void Table::open(OpenMode mode) {
    Impl& d = *m_impl;
    if (d.reader) {
        d.fail("La tabla " + d.shownPath() + " ya está abierta");
    }
    // Reader and tag map are built in locals and moved in only once every step succeeded, so a
    // failing open leaves the Table closed and ready for another try.
    TableReader reader(d.folder, d.fileName, mode, d.objectName);
    std::vector<int> tagField;
    if (reader.hasIndex()) {
        for (const mdx::Tag& tag : reader.index().tags) {
            tagField.push_back(maintainedField(reader, tag));
        }
    }
    d.stamp = stampOf(reader.file());
    d.reader.emplace(std::move(reader));
    d.tagField = std::move(tagField);
    d.state = TableState::Browse;
    d.goFirst();
}

void Table::close() {
    Impl& d = *m_impl;
    // Drops the reader with its rows and files; an edit in progress is discarded without posting.
    d.reader.reset();
    d.state = TableState::Inactive;
    d.buffer.clear();
    d.editing = -1;
    d.pos = -1;
    d.eof = d.bof = true;
}

bool Table::active() const {
    return m_impl->reader.has_value();
}

void Table::first() {
    Impl& d = *m_impl;
    d.open();
    d.checkBrowseMode();
    // After any pending post, so the re-read sees the file as it now stands.
    d.refreshIfChanged();
    d.goFirst();
}

void Table::next() {
    Impl& d = *m_impl;
    d.open();
    d.checkBrowseMode();
    // At the last row only eof is set; pos stays on that row, so asString still reads it.
    if (d.pos + 1 < d.rows()) {
        ++d.pos;
        d.bof = false;
        d.eof = false;
    } else {
        d.eof = true;
    }
}

void Table::prior() {
    Impl& d = *m_impl;
    d.open();
    d.checkBrowseMode();
    // At the first row only bof is set and pos stays on it.
    if (d.pos > 0) {
        --d.pos;
        d.bof = false;
        d.eof = false;
    } else {
        d.bof = true;
    }
}

void Table::last() {
    Impl& d = *m_impl;
    d.open();
    d.checkBrowseMode();
    // pos names the last row yet eof is set; with no rows pos is -1 and both flags are set.
    d.pos = d.rows() - 1;
    d.eof = true;
    d.bof = d.rows() == 0;
}

bool Table::eof() const {
    return m_impl->eof;
}
bool Table::bof() const {
    return m_impl->bof;
}

int Table::recordCount() const {
    return m_impl->open().rowCount();
}

int Table::recNo() const {
    const Impl& d = *m_impl;
    // pos counts live rows from 0, so the first live row reports 1.
    return d.reader && d.pos >= 0 ? d.pos + 1 : 0;
}

void Table::setRecNo(int n) {
    Impl& d = *m_impl;
    d.open();
    // Checked before any pending post, so a bad number leaves an edit in progress untouched.
    if (n < 1 || n > d.rows()) {
        d.fail("La tabla " + d.shownPath() + " no tiene la fila " + std::to_string(n));
    }
    d.checkBrowseMode();
    d.pos = std::min(n, d.rows()) - 1;
    d.eof = d.bof = false;
}

void Table::edit() {
    Impl& d = *m_impl;
    const TableReader& reader = d.open();
    // A second edit() keeps the buffer with its unposted changes.
    if (d.state == TableState::Edit) {
        return;
    }
    if (d.pos < 0 || d.pos >= d.rows()) {
        d.fail("La tabla " + d.shownPath() + " no tiene ninguna fila que modificar");
    }
    d.requireWritable();
    // A full copy of the record's bytes, first byte included, taken by file position.
    d.buffer = reader.records()[reader.recordOf(d.pos)];
    d.editing = d.pos;
    d.state = TableState::Edit;
}

void Table::post() {
    m_impl->open();
    m_impl->post();
}

void Table::cancel() {
    Impl& d = *m_impl;
    if (d.state == TableState::Edit) {
        d.state = TableState::Browse;
        d.buffer.clear();
        d.editing = -1;
    }
}

TableState Table::state() const {
    return m_impl->state;
}

const std::vector<FieldDef>& Table::fields() const {
    return m_impl->open().fields();
}

std::string Table::asString(std::string_view field) const {
    const Impl& d = *m_impl;
    const TableReader& reader = d.open();
    const int i = reader.field(field);
    // In Edit the buffer is read, so unposted changes show, whatever pos is.
    if (d.state == TableState::Edit) {
        return reader.asString(d.buffer, i);
    }
    if (d.pos < 0 || d.pos >= d.rows()) {
        return {};
    }
    return reader.asString(d.pos, i);
}

void Table::setString(std::string_view field, std::string_view ansi) {
    Impl& d = *m_impl;
    const TableReader& reader = d.open();
    const int i = reader.field(field);
    d.requireEditing(i);
    const dbf::Field& f = reader.header().fields[static_cast<size_t>(i)];
    // Other types go through dbf::encodeText; nullopt means the value does not fit, reported with
    // the field's type, width and decimals, e.g. "(N 5,2)".
    if (f.type != 'C') {
        const std::optional<std::string> bytes = dbf::encodeText(f, ansi);
        if (!bytes) {
            d.fail("El valor '" + std::string(ansi) + "' no cabe en el campo " + f.name + " (" +
                   std::string(1, f.type) + " " + std::to_string(f.width) +
                   (f.decimals > 0 ? "," + std::to_string(f.decimals) : "") + ") de la tabla " +
                   d.shownPath());
        }
        d.buffer.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.width), *bytes);
        return;
    }
    // A character field straight into the row: cut to its width and padded with blanks.
    const size_t width = static_cast<size_t>(f.width);
    // E.g. width 10: "ABC" is followed by 7 blanks, and a 12-character text keeps its first 10.
    const size_t used = std::min(ansi.size(), width);
    char* start = d.buffer.data() + f.offset;
    std::copy_n(ansi.data(), used, start);
    std::fill(start + used, start + width, ' ');
}

}  // namespace qv
