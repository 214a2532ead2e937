/*
 * Gives one dBase table, a .DBF file and the production .MDX index its header may flag, a
 * dataset-like interface over an in-memory copy. open locks the files and reads them whole. A
 * cursor then moves over a view of live rows, which one FIELD= 'VALUE' filter and one index tag
 * can narrow and order. Edits go into a row buffer, and post commits it. Before a post or first(),
 * the file is re-read when its stamp shows a change. In a private folder posted rows wait in
 * memory; elsewhere each post writes the row, the header and the whole rewritten index at once.
 */
#include "services/Table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <set>

#include "services/Bcd.h"
#include "services/CalendarDate.h"
#include "services/DbfHeader.h"
#include "services/DbfValue.h"
#include "services/Error.h"
#include "services/FileChanges.h"
#include "services/FileDescriptor.h"
#include "services/FileLock.h"
#include "services/MdxIndex.h"
#include "services/Paths.h"
#include "services/PrivateFolder.h"
#include "services/RowStore.h"
#include "services/TableWriter.h"
#include "services/Text.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

std::string inQuotes(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Reads from offset 0 up to the size fstat reported. pread leaves the descriptor's offset
// untouched, interrupted reads are retried, and a file that shrinks meanwhile ends short instead
// of failing. Bytes added after the fstat are not read.
bool readAll(int fd, std::string& content, int& errorNumber) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        errorNumber = errno;
        return false;
    }
    content.assign(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n =
            ::pread(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            errorNumber = errno;
            return false;
        }
        if (n == 0) {
            content.resize(done);  // shrank while reading
            break;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// What tells an object that its file changed under it.
struct Stamp {
    // -1 when fstat failed or nothing was stamped yet, so such a stamp differs from any real one.
    off_t size = -1;
    timespec modified{};
    // The count noteFileChange keeps for the file's identity; it sees a write that leaves size and
    // modification time unchanged.
    std::uint64_t changes = 0;
    bool operator==(const Stamp& o) const {
        return size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changes == o.changes;
    }
};

Stamp stampOf(const LockedFile& file) {
    Stamp stamp;
    struct stat info {};
    if (::fstat(file.fd(), &info) == 0) {
        stamp.size = info.st_size;
        stamp.modified = info.st_mtim;
    }
    stamp.changes = fileChangeCount(file.identity());
    return stamp;
}

struct FilterSpec {
    std::string field;
    std::string value;
};

// FIELD= 'VALUE', blanks around '=' allowed, '' inside the quotes standing for one quote.
std::optional<FilterSpec> parseFilter(std::string_view expression) {
    size_t pos = 0;
    auto skipBlanks = [&]() {
        while (pos < expression.size() && (expression[pos] == ' ' || expression[pos] == '\t')) {
            ++pos;
        }
    };
    skipBlanks();
    size_t start = pos;
    while (pos < expression.size() &&
           (std::isalnum(static_cast<unsigned char>(expression[pos])) || expression[pos] == '_')) {
        ++pos;
    }
    FilterSpec filtro{std::string(expression.substr(start, pos - start)), {}};
    if (filtro.field.empty()) {
        return std::nullopt;
    }
    skipBlanks();
    if (pos >= expression.size() || expression[pos] != '=') {
        return std::nullopt;
    }
    ++pos;
    skipBlanks();
    if (pos >= expression.size() || expression[pos] != '\'') {
        return std::nullopt;
    }
    ++pos;
    bool closed = false;
    while (pos < expression.size()) {
        char c = expression[pos++];
        if (c == '\'') {
            if (pos < expression.size() && expression[pos] == '\'') {
                filtro.value += '\'';
                ++pos;
                continue;
            }
            closed = true;
            break;
        }
        filtro.value += c;
    }
    if (!closed) {
        return std::nullopt;
    }
    skipBlanks();
    if (pos != expression.size()) {
        return std::nullopt;
    }
    return filtro;
}

}  // namespace

// All the state of one Table: Table's methods check what they need and work on these members.
struct Table::Impl {
    std::string objectName;
    fs::path folder;
    std::string fileName;
    DateSource today = localToday;
    // The row and byte limits requireRoomForRow checks appends against.
    TableLimits limits;

    bool active = false;
    OpenMode mode = OpenMode::Shared;
    fs::path dbfPath;
    fs::path mdxPath;
    LockedFile dbfFile;
    LockedFile mdxFile;
    dbf::Header header;
    std::vector<FieldDef> fieldDefs;
    RowStore records;  // raw bytes, deletion flag first
    bool hasIndex = false;
    mdx::IndexFile index;
    std::vector<int> tagField;  // the field each tag keys on; -1 when we cannot maintain it
    // What the file looked like at the last load or write of this object; refreshIfChanged
    // compares against it.
    Stamp stamp;

    // Set for a table of a private folder: posted rows wait in memory, the first of them (in
    // file order) at firstUnwritten, until the table closes or another object reads the file.
    std::optional<FileIdentity> privateFolder;
    // firstUnwritten holds this value while no posted row waits to be written.
    static constexpr size_t kNothingPending = std::numeric_limits<size_t>::max();
    size_t firstUnwritten = kNothingPending;

    std::string filterExpression;
    std::optional<FilterSpec> filterSpec;
    // The filter narrows the view only while this is set and filterSpec holds a parsed filter;
    // turning it off keeps the filter for later.
    bool filtered = false;
    std::string indexName;
    // Index into index.tags of the ordering tag, -1 for file order.
    int activeTag = -1;

    std::vector<int> visible;  // record indexes in navigation order
    // Position in visible, -1 when on no row.
    int pos = -1;
    bool eof = true;
    bool bof = true;

    TableState state = TableState::Inactive;
    std::string buffer;
    // The record being edited, -1 in Browse and in Insert, where the row's place is decided at
    // post.
    int editing = -1;

    std::string shownPath() const {
        // Before open, or after setLocation, dbfPath is empty and the location as set is shown.
        return dbfPath.empty() ? (folder / fileName).string() : dbfPath.string();
    }

    [[noreturn]] void fail(const std::string& message) const {
        throw TableError(message, shownPath());
    }

    void requireActive() const {
        if (!active) {
            fail("La tabla " + shownPath() + " no está abierta");
        }
    }

    int findField(std::string_view name) const {
        for (size_t i = 0; i < header.fields.size(); ++i) {
            if (sameNameAZ(header.fields[i].name, name)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // The last field fieldIndex resolved; mutable so const reads can update the guess.
    mutable int lastField = -1;

    int fieldIndex(std::string_view name) const {
        requireActive();
        // Rows are mostly read and written field after field: try the one after the last first.
        const int next = lastField + 1;
        if (next < static_cast<int>(header.fields.size()) &&
            sameNameAZ(header.fields[static_cast<size_t>(next)].name, name)) {
            lastField = next;
            return next;
        }
        int i = findField(name);
        lastField = i;
        if (i < 0) {
            std::string prefix = objectName.empty() ? "" : objectName + ": ";
            fail(prefix + "No se encuentra el campo " + inQuotes(name));
        }
        return i;
    }

    // field must index header.fields and record must be a whole row.
    std::string_view fieldBytes(std::string_view record, int field) const {
        const dbf::Field& f = header.fields[static_cast<size_t>(field)];
        return record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
    }

    // The row reads and writes go to: the edit buffer, else the current visible row.
    std::optional<std::string_view> currentRow() const {
        // While editing, reads see the values set so far, not what the file holds.
        if (state == TableState::Edit || state == TableState::Insert) {
            return buffer;
        }
        if (pos >= 0 && pos < static_cast<int>(visible.size())) {
            return records[static_cast<size_t>(visible[static_cast<size_t>(pos)])];
        }
        return std::nullopt;
    }

    std::string blankRow;  // what append() starts from, made whenever the header is read

    // Starts from all blanks and lays each field's own blank bytes over its span; bytes outside
    // every field stay blank.
    std::string blankRecord() const {
        std::string record(header.recordLength, ' ');
        for (const dbf::Field& f : header.fields) {
            record.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.width),
                           dbf::blankBytes(f));
        }
        return record;
    }

    // --- loading -------------------------------------------------------------------------

    // Callers have the rows other objects still hold written first.
    void loadRecords() {
        // Parses the header, then takes exactly recordCount rows of recordLength bytes after
        // headerLength; bytes past them, such as the end marker, are ignored. Header and rows
        // replace the old ones only after parsing succeeded. blankRow and the stamp are renewed
        // with them.
        std::string content;
        int error = 0;
        if (!readAll(dbfFile.fd(), content, error)) {
            fail("No se puede leer la tabla " + shownPath() + ": " + systemErrorText(error));
        }
        dbf::Header parsed = dbf::parseHeader(content, shownPath());
        const std::string_view data = std::string_view(content).substr(parsed.headerLength);
        RowStore rows;
        rows.reset(parsed.recordLength);
        for (std::uint32_t r = 0; r < parsed.recordCount; ++r) {
            rows.push(
                data.substr(static_cast<size_t>(r) * parsed.recordLength, parsed.recordLength));
        }
        header = std::move(parsed);
        records = std::move(rows);
        blankRow = blankRecord();
        stamp = stampOf(dbfFile);
    }

    // Opens the production index beside the table with the lock kind of the table's mode. A tag is
    // kept usable only when it is plain, its expression is just a field name, and its key type and
    // length are what this code would give that field; a date tag on a date field is accepted
    // whatever its length. Any other tag gets -1, which forbids writing the table and ordering by
    // that tag.
    void loadIndex() {
        hasIndex = false;
        index = {};
        tagField.clear();
        mdxFile.close();
        // Reset first, so a table without the index flag keeps nothing from an earlier open.
        if (!header.productionMdx) {
            return;
        }
        fs::path candidate = indexPathFor(dbfPath);
        if (!fileExists(candidate)) {
            return;  // flagged but absent: read the table in natural order
        }
        int error = 0;
        LockKind kind = mode == OpenMode::Exclusive ? LockKind::Exclusive : LockKind::Shared;
        switch (mdxFile.open(candidate, kind, error)) {
            case LockedFile::Result::Locked:
                break;
            case LockedFile::Result::Held:
                // fail never returns, so these cases need no break.
                fail("No se puede abrir la tabla " + shownPath() + ": " + inUseText(candidate));
            // The file went between the existence check and the open: the table is read in natural
            // order.
            case LockedFile::Result::Missing:
                return;
            case LockedFile::Result::Failed:
                fail("No se puede abrir el índice " + candidate.string() + ": " +
                     systemErrorText(error));
        }
        std::string content;
        if (!readAll(mdxFile.fd(), content, error)) {
            fail("No se puede leer el índice " + candidate.string() + ": " +
                 systemErrorText(error));
        }
        index = mdx::parse(content, candidate.string());
        mdxPath = candidate;
        hasIndex = true;
        for (const mdx::Tag& tag : index.tags) {
            int field = findField(trimmed(tag.expression));
            bool usable = tag.plain && field >= 0;
            if (usable) {
                const dbf::Field& f = header.fields[static_cast<size_t>(field)];
                mdx::Tag expected = mdx::tagFor(tag.name, f, tag.created);
                usable = (tag.keyType == expected.keyType && tag.keyLength == expected.keyLength) ||
                         (tag.keyType == 'D' && f.type == 'D');
            }
            tagField.push_back(usable ? field : -1);
        }
    }

    void rebuildFieldDefs() {
        fieldDefs.clear();
        for (const dbf::Field& f : header.fields) {
            FieldDef def{f.name, FieldKind::Text, f.width};
            if (f.type == 'L') {
                def = {f.name, FieldKind::Logical, 0};
            } else if (f.type == 'I' || f.type == '+' ||
                       ((f.type == 'N' || f.type == 'F') && f.decimals == 0)) {
                def = {f.name, FieldKind::Integer, 0};
            } else if (dbf::isNumeric(f)) {
                def = {f.name, FieldKind::Float, 0};
            }
            fieldDefs.push_back(std::move(def));
        }
    }

    // Re-reads the file when some object or program wrote it since we last looked.
    void refreshIfChanged() {
        // Rows other objects keep for this file are written first, so the comparison and any
        // re-read include them.
        writePendingOf(dbfFile.identity(), this);
        // Only this process can write a private folder's files, and it counts its writes.
        const bool unchanged = privateFolder ? fileChangeCount(dbfFile.identity()) == stamp.changes
                                             : stampOf(dbfFile) == stamp;
        if (unchanged) {
            return;
        }
        // The current record is remembered so the cursor stays on that row if it is still in the
        // view after the reload.
        int keep = currentRecordIndex();
        loadRecords();
        rebuildView(keep);
    }

    // --- the view ------------------------------------------------------------------------

    int currentRecordIndex() const {
        if (pos >= 0 && pos < static_cast<int>(visible.size())) {
            return visible[static_cast<size_t>(pos)];
        }
        return -1;
    }

    // Compares a stored field with a searched text by the field's type. Numbers compare the
    // display text with the normalized form of the wanted text; logicals compare the display of
    // the wanted text's first character; other fields ignore trailing pad.
    bool matches(int field, std::string_view record, std::string_view wanted) const {
        const dbf::Field& f = header.fields[static_cast<size_t>(field)];
        std::string_view raw = std::string_view(record).substr(static_cast<size_t>(f.offset),
                                                               static_cast<size_t>(f.width));
        if (dbf::isNumeric(f)) {
            std::string stored = dbf::displayText(f, raw);
            // When either side is blank, they match only if both are.
            if (withoutTrailingPad(trimmed(wanted)).empty() || stored.empty()) {
                return stored.empty() && trimmed(wanted).empty();
            }
            auto plain = dbf::normalizedDecimal(wanted);
            return plain && *plain == stored;
        }
        if (f.type == 'L') {
            return dbf::displayText(f, raw) == dbf::displayText(f, trimmed(wanted).substr(0, 1));
        }
        // The raw length counts. Example: 'AB ' against a width-2 field holding AB does not match,
        // although both are AB without pad.
        if (wanted.size() > static_cast<size_t>(f.width)) {
            return false;
        }
        return withoutTrailingPad(raw) == withoutTrailingPad(wanted);
    }

    bool passesFilter(std::string_view record) const {
        if (!filtered || !filterSpec) {
            return true;
        }
        // The field is looked up by name for each row, so a reload that changes the header cannot
        // leave a stale index.
        int field = findField(filterSpec->field);
        return field >= 0 && matches(field, record, filterSpec->value);
    }

    // Lists the live rows that pass the filter, in file order. With an active tag it reorders them
    // by their keys; record numbers travel 1-based through the sort, hence the +1 and -1. The
    // cursor goes to keepRecord if it still shows, else the old position is clamped. Example: pos
    // 7 with 5 rows left gives 4, and pos -1 gives 0.
    void rebuildView(int keepRecord) {
        visible.clear();
        for (size_t r = 0; r < records.size(); ++r) {
            const std::string_view record = records[r];
            if (!record.empty() && record[0] == dbf::kDeletedFlag) {
                continue;
            }
            if (passesFilter(record)) {
                visible.push_back(static_cast<int>(r));
            }
        }
        if (activeTag >= 0) {
            const mdx::Tag& tag = index.tags[static_cast<size_t>(activeTag)];
            int field = tagField[static_cast<size_t>(activeTag)];
            std::vector<mdx::Entry> entries;
            entries.reserve(visible.size());
            for (int r : visible) {
                entries.push_back(
                    {mdx::keyFor(header.fields[static_cast<size_t>(field)],
                                 fieldBytes(records[static_cast<size_t>(r)], field), tag),
                     static_cast<std::uint32_t>(r + 1)});
            }
            mdx::sortEntries(tag.keyType, entries);
            for (size_t i = 0; i < entries.size(); ++i) {
                visible[i] = static_cast<int>(entries[i].recordNumber) - 1;
            }
        }
        auto found = std::find(visible.begin(), visible.end(), keepRecord);
        if (found != visible.end()) {
            pos = static_cast<int>(found - visible.begin());
        } else {
            pos = visible.empty()
                      ? -1
                      : std::min(std::max(pos, 0), static_cast<int>(visible.size()) - 1);
        }
        // Flags are set only for an empty view; otherwise callers set them.
        if (visible.empty()) {
            eof = bof = true;
        }
    }

    // bof is set even when rows exist; eof only when there are none.
    void goFirst() {
        pos = visible.empty() ? -1 : 0;
        bof = true;
        eof = visible.empty();
    }

    // Leaving a row being edited posts it, as moving off a row in a grid does.
    void checkBrowseMode();

    // --- writing -------------------------------------------------------------------------

    void requireWritable() const {
        if (!dbfFile.writable()) {
            fail("No se puede escribir en la tabla " + shownPath() + ": es de solo lectura");
        }
        if (hasIndex) {
            for (size_t t = 0; t < tagField.size(); ++t) {
                if (tagField[t] < 0) {
                    fail("No se puede escribir en la tabla " + shownPath() + ": su índice " +
                         mdxPath.string() + " tiene la etiqueta " + index.tags[t].name +
                         ", que este programa no sabe mantener");
                }
            }
            if (!mdxFile.writable()) {
                fail("No se puede escribir en el índice " + mdxPath.string() +
                     ": es de solo lectura");
            }
        }
    }

    void writeOrFail(int fd, std::string_view data, off_t offset, const fs::path& what) const {
        int error = 0;
        if (!writeAll(fd, data, offset, error)) {
            fail("No se puede escribir en " + what.string() + ": " + systemErrorText(error));
        }
    }

    // Rebuilds every tag from all rows and writes the whole index over the old file. The file is
    // then cut to the new length, so no tail of a longer old index remains. date is stamped into
    // the index.
    void rewriteIndex(const CalendarDate& date) {
        if (!hasIndex) {
            return;
        }
        std::vector<std::vector<mdx::Entry>> perTag;
        for (size_t t = 0; t < index.tags.size(); ++t) {
            const mdx::Tag& tag = index.tags[t];
            int field = tagField[t];
            std::vector<mdx::Entry> entries;
            entries.reserve(records.size());
            // Rows flagged deleted keep their keys, as dBase does.
            for (size_t r = 0; r < records.size(); ++r) {
                entries.push_back({mdx::keyFor(header.fields[static_cast<size_t>(field)],
                                               fieldBytes(records[r], field), tag),
                                   static_cast<std::uint32_t>(r + 1)});
            }
            mdx::sortEntries(tag.keyType, entries);
            perTag.push_back(std::move(entries));
        }
        std::string content = mdx::build(index, perTag, date);
        writeOrFail(mdxFile.fd(), content, 0, mdxPath);
        if (::ftruncate(mdxFile.fd(), static_cast<off_t>(content.size())) != 0) {
            fail("No se puede escribir en " + mdxPath.string() + ": " + systemErrorText(errno));
        }
        // Counts the write, so other objects' stamps see that the index changed.
        noteFileChange(mdxFile.identity());
    }

    // Commits the buffer: in a private folder it is only kept in memory, elsewhere it is written
    // through. The view is updated next, and for a write-through the index comes last. Outside
    // Edit and Insert nothing happens.
    void post() {
        if (state != TableState::Edit && state != TableState::Insert) {
            return;
        }
        requireWritable();
        // The re-read comes before the record number is chosen, so an append goes after rows
        // another writer added and does not overwrite them.
        refreshIfChanged();
        const CalendarDate date = today();
        const bool appended = state == TableState::Insert;
        if (appended) {
            // Only appends grow the table.
            requireRoomForRow();
        }
        const int record = appended ? static_cast<int>(records.size()) : editing;
        if (privateFolder) {
            keepPosted(record, date);
        } else {
            writeThrough(record, date);
        }
        state = TableState::Browse;
        buffer.clear();
        editing = -1;
        if (appended && !filtered && activeTag < 0) {
            // In file order a new row simply goes last: no need to rebuild the whole view.
            visible.push_back(record);
            pos = static_cast<int>(visible.size()) - 1;
            eof = bof = false;
        } else {
            // Filtered or ordered, the row may move or drop out of the view; eof and bof are
            // cleared only if it still shows.
            rebuildView(record);
            auto found = std::find(visible.begin(), visible.end(), record);
            if (found != visible.end()) {
                eof = bof = false;
            }
        }
        if (!privateFolder) {
            // Last: the row is in the table by now, so a failure here must not post it twice.
            rewriteIndex(date);
        }
    }

    // Checked before a row is kept or written: a table a dBase engine could not open is of no
    // use, and in a private folder the rows would pile up in memory first.
    void requireRoomForRow() const {
        // In 64 bits, so the count plus one cannot wrap. Example: with maxRecords 1000 and 1000
        // rows, the next append fails.
        const std::uint64_t rows = std::uint64_t{header.recordCount} + 1;
        if (rows > limits.maxRecords) {
            fail("No se puede escribir la tabla " + shownPath() + ": superaría las " +
                 groupedDigits(limits.maxRecords) + " filas, el máximo de una tabla dBase");
        }
        if (dbf::tableBytes(header, rows) > limits.maxFileBytes) {
            fail("No se puede escribir la tabla " + shownPath() + ": superaría los " +
                 groupedDigits(limits.maxFileBytes) +
                 " bytes, el tamaño máximo de una tabla dBase");
        }
    }

    void writeThrough(int record, const CalendarDate& date) {
        // Example: a 162-byte header with 50-byte rows puts record 3 at byte 312.
        const off_t offset = static_cast<off_t>(header.headerLength) +
                             static_cast<off_t>(record) * header.recordLength;
        if (record == static_cast<int>(records.size())) {
            // Row and end marker first, the count after: a failure in between leaves the
            // table as it was.
            writeOrFail(dbfFile.fd(), buffer + dbf::kEndMarker, offset, dbfPath);
            writeOrFail(dbfFile.fd(), dbf::dateAndCountBytes(date, header.recordCount + 1),
                        dbf::kDateOffset, dbfPath);
            // Removes anything beyond the new end marker.
            cutAfter(offset + header.recordLength + 1);
            records.push(buffer);
            ++header.recordCount;
        } else {
            writeOrFail(dbfFile.fd(), buffer, offset, dbfPath);
            // Only the first three bytes, the date, are written, so an edit leaves the stored
            // count as it is.
            writeOrFail(dbfFile.fd(), dbf::dateAndCountBytes(date, header.recordCount).substr(0, 3),
                        dbf::kDateOffset, dbfPath);
            records.replace(static_cast<size_t>(record), buffer);
        }
        header.updated = date;
        noteFileChange(dbfFile.identity());
        // Restamped so this object's own write does not cause a reload later.
        stamp = stampOf(dbfFile);
    }

    // Drops whatever lies past END (an earlier, longer table's tail).
    void cutAfter(off_t end) {
        struct stat info {};
        // Only shrinks: if fstat fails or the file is no longer than END, it is left as it is.
        if (::fstat(dbfFile.fd(), &info) == 0 && info.st_size > end) {
            (void)::ftruncate(dbfFile.fd(), end);
        }
    }

    // Changes memory only. On the first row kept, it registers with the private folder a callback
    // that writes the rows later. firstUnwritten becomes the lowest row touched. Example: edits to
    // rows 9 and then 4 leave 4, and rows 4 onward get written.
    void keepPosted(int record, const CalendarDate& date) {
        if (record == static_cast<int>(records.size())) {
            records.push(buffer);
            ++header.recordCount;
        } else {
            records.replace(static_cast<size_t>(record), buffer);
        }
        header.updated = date;
        if (firstUnwritten == kNothingPending) {
            notePendingWrites(dbfFile.identity(), *privateFolder, this, [this] { writePending(); });
        }
        firstUnwritten = std::min(firstUnwritten, static_cast<size_t>(record));
    }

    // The rows kept since the last write, in one piece, then the header and the index.
    void writePending() {
        if (firstUnwritten == kNothingPending) {
            return;
        }
        // Everything from the first kept row to the end is rewritten, unchanged rows in between
        // included.
        const size_t from = firstUnwritten;
        // Straight from where the rows are kept: a copy would double the memory of a big table.
        off_t offset = static_cast<off_t>(header.headerLength) +
                       static_cast<off_t>(from) * header.recordLength;
        for (std::string_view run : records.runsFrom(from)) {
            writeOrFail(dbfFile.fd(), run, offset, dbfPath);
            offset += static_cast<off_t>(run.size());
        }
        writeOrFail(dbfFile.fd(), std::string_view(&dbf::kEndMarker, 1), offset, dbfPath);
        writeOrFail(dbfFile.fd(), dbf::dateAndCountBytes(header.updated, header.recordCount),
                    dbf::kDateOffset, dbfPath);
        cutAfter(offset + 1);
        // Cleared only after every write above succeeded.
        firstUnwritten = kNothingPending;
        forgetPendingWrites(this);
        noteFileChange(dbfFile.identity());
        stamp = stampOf(dbfFile);
        rewriteIndex(header.updated);
    }

    // For destructors: what cannot be written is reported to the private folder, which raises
    // it before its files are used.
    void closeQuietly() noexcept;
    void close();

    // Setters work only on the buffer, so Edit or Insert is required.
    void requireEditing(int field) const {
        if (state != TableState::Edit && state != TableState::Insert) {
            fail("La tabla " + shownPath() +
                 " no está en modo de edición: no se puede cambiar el campo " +
                 header.fields[static_cast<size_t>(field)].name);
        }
    }

    // A character field, by far the most common, straight into the row: cut to its width and
    // padded with blanks.
    void setCharacters(int field, std::string_view ansi) {
        requireEditing(field);
        const dbf::Field& f = header.fields[static_cast<size_t>(field)];
        const size_t width = static_cast<size_t>(f.width);
        const size_t used = std::min(ansi.size(), width);
        // The bytes go in as given, with no encoding. Example: width 5 turns ABCDEFG into ABCDE
        // and AB into AB followed by three blanks.
        char* start = buffer.data() + f.offset;
        std::copy_n(ansi.data(), used, start);
        std::fill(start + used, start + width, ' ');
    }

    void setBytes(int field, const std::optional<std::string>& bytes, std::string_view shown) {
        requireEditing(field);
        const dbf::Field& f = header.fields[static_cast<size_t>(field)];
        // An empty optional means the encoder could not fit the value. The message shows the
        // field's type, width and decimals, for example (N 5,2).
        if (!bytes) {
            fail("El valor " + inQuotes(shown) + " no cabe en el campo " + f.name + " (" +
                 std::string(1, f.type) + " " + std::to_string(f.width) +
                 (f.decimals > 0 ? "," + std::to_string(f.decimals) : "") + ") de la tabla " +
                 shownPath());
        }
        buffer.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.width), *bytes);
    }
};

// Writes kept rows first. If that fails, the close still finishes, releasing files and locks and
// leaving the object inactive, and then the error is rethrown.
void Table::Impl::close() {
    std::exception_ptr failure;
    if (active) {
        try {
            writePending();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    forgetPendingWrites(this);
    firstUnwritten = kNothingPending;
    dbfFile.close();
    mdxFile.close();
    active = false;
    state = TableState::Inactive;
    records.clear();
    visible.clear();
    buffer.clear();
    editing = -1;
    pos = -1;
    eof = bof = true;
    hasIndex = false;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Outside a private folder a close error is dropped. In one, a TableError goes to noteLostWrites
// as it is, and any other exception as a general TableError; the rethrow inside the handler is
// what tells the two apart.
void Table::Impl::closeQuietly() noexcept {
    const std::optional<FileIdentity> folder = privateFolder;
    try {
        close();
    } catch (...) {
        if (!folder) {
            return;
        }
        try {
            try {
                throw;
            } catch (const TableError& e) {
                noteLostWrites(*folder, e);
            } catch (...) {
                noteLostWrites(
                    *folder,
                    TableError("No se puede escribir en la tabla " + shownPath(), shownPath()));
            }
        } catch (...) {
            // Out of memory while reporting: nothing more can be done here.
        }
    }
}

void Table::Impl::checkBrowseMode() {
    if (state == TableState::Edit || state == TableState::Insert) {
        post();
    }
}

// --- Table ------------------------------------------------------------------------------

Table::Table(std::string objectName) : m_impl(std::make_unique<Impl>()) {
    m_impl->objectName = std::move(objectName);
}

Table::Table(fs::path folder, std::string fileName, std::string objectName)
    : Table(std::move(objectName)) {
    setLocation(std::move(folder), std::move(fileName));
}

// m_impl is null in a moved-from table, which then has nothing to close.
Table::~Table() {
    if (m_impl) {
        m_impl->closeQuietly();
    }
}

Table::Table(Table&&) noexcept = default;
// This table's own files are closed quietly before it takes the other's.
Table& Table::operator=(Table&& other) noexcept {
    if (this != &other) {
        if (m_impl) {
            m_impl->closeQuietly();
        }
        m_impl = std::move(other.m_impl);
    }
    return *this;
}

// Refused while open. With an empty folder, the folder comes from fileName's own path: an empty
// folder with /data/X.DBF gives /data and X.DBF. Clearing dbfPath makes messages show the new
// location.
void Table::setLocation(fs::path folder, std::string fileName) {
    if (m_impl->active) {
        m_impl->fail("No se puede cambiar la ubicación de la tabla " + m_impl->shownPath() +
                     " mientras está abierta");
    }
    if (folder.empty()) {
        fs::path full(fileName);
        folder = full.parent_path();
        fileName = full.filename().string();
    }
    m_impl->folder = std::move(folder);
    m_impl->fileName = std::move(fileName);
    m_impl->dbfPath.clear();
}

// When closed, the file is found by name whatever its letter case; with no name set, the path is
// empty.
fs::path Table::path() const {
    if (m_impl->active) {
        return m_impl->dbfPath;
    }
    if (m_impl->fileName.empty()) {
        return {};
    }
    return findFile(m_impl->folder, m_impl->fileName);
}

const std::string& Table::objectName() const {
    return m_impl->objectName;
}

void Table::setDateSource(DateSource today) {
    // An empty source falls back to localToday.
    m_impl->today = today ? std::move(today) : DateSource(localToday);
}

void Table::setLimits(TableLimits limits) {
    m_impl->limits = limits;
}

void Table::create(const fs::path& folder, const std::string& fileName,
                   const std::vector<FieldDef>& fields, const std::vector<IndexDef>& indexes) {
    create(folder, fileName, fields, indexes, localToday);
}

void Table::create(const fs::path& folder, const TableSchema& schema) {
    create(folder, schema.fileName(), schema.fields, schema.indexes, localToday);
}

void Table::create(const fs::path& folder, const std::string& fileName,
                   const std::vector<FieldDef>& fields, const std::vector<IndexDef>& indexes,
                   const DateSource& today) {
    // The schema's table name is the file name's stem; the date comes from today when given, else
    // from localToday.
    const TableSchema schema{fs::path(fileName).stem().string(), fields, indexes};
    TableWriter writer(folder / fileName, schema, today ? today() : localToday());
    writer.replace();
}

// Deletes TABLENAME.DBF and TABLENAME.MDX, each found whatever its letter case; a missing file or
// one some program holds locked is left.
void Table::removeFiles(const fs::path& folder, const std::string& tableName) {
    for (const char* extension : {".DBF", ".MDX"}) {
        fs::path file = findFile(folder, tableName + extension);
        // Windows does not delete a file some program holds open; neither do we.
        if (fileExists(file) && !isFileLocked(file)) {
            ::unlink(file.c_str());
        }
    }
}

// Locks the file in the mode asked, then loads rows, field definitions and index, resolves the tag
// named by setIndexName, and checks the filter's field. Any failure there closes the files and
// clears the rows, so the object stays inactive. Only after all of it is the table active, on the
// first visible row.
void Table::open(OpenMode mode) {
    Impl& d = *m_impl;
    if (d.active) {
        d.fail("La tabla " + d.shownPath() + " ya está abierta");
    }
    if (d.fileName.empty()) {
        throw TableError("No se ha indicado qué tabla abrir");
    }
    d.dbfPath = findFile(d.folder, d.fileName);
    d.mode = mode;
    int error = 0;
    switch (d.dbfFile.open(
        d.dbfPath, mode == OpenMode::Exclusive ? LockKind::Exclusive : LockKind::Shared, error)) {
        case LockedFile::Result::Locked:
            break;
        case LockedFile::Result::Missing:
            d.fail("No existe la tabla " + d.shownPath());
        case LockedFile::Result::Held:
            d.fail("No se puede abrir la tabla " + d.shownPath() + ": " + inUseText());
        case LockedFile::Result::Failed:
            d.fail("No se puede abrir la tabla " + d.shownPath() + ": " + systemErrorText(error));
    }
    try {
        d.privateFolder = privateFolderIdentity(d.dbfPath.parent_path());
        // Rows other objects keep for this file are written before it is read.
        writePendingOf(d.dbfFile.identity(), &d);
        d.loadRecords();
        d.rebuildFieldDefs();
        d.loadIndex();
        d.activeTag = -1;
        if (!d.indexName.empty()) {
            auto found =
                std::find_if(d.index.tags.begin(), d.index.tags.end(),
                             [&](const mdx::Tag& t) { return sameNameAZ(t.name, d.indexName); });
            // A tag that exists but cannot be maintained is refused like a missing one.
            if (found == d.index.tags.end() || d.tagField[found - d.index.tags.begin()] < 0) {
                d.fail("La tabla " + d.shownPath() + " no tiene el índice " +
                       inQuotes(d.indexName));
            }
            d.activeTag = static_cast<int>(found - d.index.tags.begin());
        }
        // The filter's field is checked only while the filter is on.
        if (d.filtered && d.filterSpec && d.findField(d.filterSpec->field) < 0) {
            d.fail("No se encuentra el campo " + inQuotes(d.filterSpec->field) +
                   " del filtro de la tabla " + d.shownPath());
        }
    } catch (...) {
        d.dbfFile.close();
        d.mdxFile.close();
        d.records.clear();
        throw;
    }
    d.active = true;
    d.state = TableState::Browse;
    // With no row to keep, rebuildView starts from the first row.
    d.pos = -1;
    d.rebuildView(-1);
    d.goFirst();
}

void Table::close() {
    m_impl->close();
}

bool Table::active() const {
    return m_impl->active;
}
OpenMode Table::openMode() const {
    return m_impl->mode;
}

void Table::first() {
    Impl& d = *m_impl;
    d.requireActive();
    d.checkBrowseMode();
    // Unlike next and prior, first re-reads a changed file, so a loop that starts with first sees
    // other writers' rows.
    d.refreshIfChanged();
    d.goFirst();
}

void Table::next() {
    Impl& d = *m_impl;
    d.requireActive();
    d.checkBrowseMode();
    if (d.pos + 1 < static_cast<int>(d.visible.size())) {
        ++d.pos;
        d.bof = false;
        d.eof = false;
    } else {
        // Past the last row only eof is set; the cursor stays on that row.
        d.eof = true;
    }
}

void Table::prior() {
    Impl& d = *m_impl;
    d.requireActive();
    d.checkBrowseMode();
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
    d.requireActive();
    d.checkBrowseMode();
    // eof is set at once on the last row. On an empty view pos becomes -1 and bof is set too.
    d.pos = static_cast<int>(d.visible.size()) - 1;
    d.eof = true;
    d.bof = d.visible.empty();
}

bool Table::eof() const {
    return m_impl->eof;
}
bool Table::bof() const {
    return m_impl->bof;
}

int Table::recordCount() const {
    m_impl->requireActive();
    return static_cast<int>(m_impl->visible.size());
}

// The 1-based position in the visible view, not the row's place in the file. It is 0 while
// inserting, when closed, or when on no row.
int Table::recNo() const {
    const Impl& d = *m_impl;
    if (!d.active || d.state == TableState::Insert || d.pos < 0) {
        return 0;
    }
    return d.pos + 1;
}

void Table::setRecNo(int n) {
    Impl& d = *m_impl;
    d.requireActive();
    // Checked before a pending edit is posted, so a bad number fails without posting.
    if (n < 1 || n > static_cast<int>(d.visible.size())) {
        d.fail("La tabla " + d.shownPath() + " no tiene la fila " + std::to_string(n));
    }
    d.checkBrowseMode();
    d.pos = std::min(n, static_cast<int>(d.visible.size())) - 1;
    d.eof = d.bof = false;
}

void Table::append() {
    Impl& d = *m_impl;
    d.requireActive();
    d.checkBrowseMode();
    d.requireWritable();
    // The row's place is decided at post, so editing stays -1.
    d.buffer = d.blankRow;
    d.buffer[0] = dbf::kLiveFlag;
    d.editing = -1;
    d.state = TableState::Insert;
}

// Copies the current row into the buffer; called during an edit or insert it does nothing.
void Table::edit() {
    Impl& d = *m_impl;
    d.requireActive();
    if (d.state == TableState::Edit || d.state == TableState::Insert) {
        return;
    }
    int record = d.currentRecordIndex();
    if (record < 0) {
        d.fail("La tabla " + d.shownPath() + " no tiene ninguna fila que modificar");
    }
    d.requireWritable();
    d.buffer = d.records[static_cast<size_t>(record)];
    d.editing = record;
    d.state = TableState::Edit;
}

void Table::post() {
    m_impl->requireActive();
    m_impl->post();
}

// Drops the buffer and leaves the cursor where it was; nothing is written.
void Table::cancel() {
    Impl& d = *m_impl;
    if (d.state == TableState::Edit || d.state == TableState::Insert) {
        d.state = TableState::Browse;
        d.buffer.clear();
        d.editing = -1;
    }
}

TableState Table::state() const {
    return m_impl->state;
}

const std::vector<FieldDef>& Table::fields() const {
    m_impl->requireActive();
    return m_impl->fieldDefs;
}

bool Table::hasField(std::string_view name) const {
    m_impl->requireActive();
    return m_impl->findField(name) >= 0;
}

std::string Table::asString(std::string_view field) const {
    const Impl& d = *m_impl;
    int i = d.fieldIndex(field);
    const std::optional<std::string_view> row = d.currentRow();
    // With no current row the text is empty.
    if (!row) {
        return {};
    }
    return dbf::displayText(d.header.fields[static_cast<size_t>(i)], d.fieldBytes(*row, i));
}

int Table::asInteger(std::string_view field) const {
    const Impl& d = *m_impl;
    int i = d.fieldIndex(field);
    const dbf::Field& f = d.header.fields[static_cast<size_t>(i)];
    // Logical, memo and binary fields are refused.
    if (f.type == 'L' || f.type == 'M' || f.type == 'B' || f.type == 'G') {
        d.fail("El campo " + f.name + " de la tabla " + d.shownPath() +
               " no se puede leer como número entero");
    }
    std::string text = asString(field);
    // A blank number reads as 0; a blank character field goes on to toInteger.
    if (isBlank(text) && f.type != 'C') {
        return 0;  // a number never set
    }
    return toInteger(text);
}

bool Table::asBoolean(std::string_view field) const {
    const Impl& d = *m_impl;
    int i = d.fieldIndex(field);
    const dbf::Field& f = d.header.fields[static_cast<size_t>(i)];
    std::string text = asString(field);
    // Logical fields, and an empty text, are true only when displayed as True.
    if (f.type == 'L' || text.empty()) {
        return text == "True";
    }
    // Other fields read the first character of their trimmed text as a one-byte logical field
    // would; a character it does not accept is an error.
    dbf::Field logical{f.name, 'L', 1, 0, 0, false};
    std::string shown = dbf::displayText(logical, trimmed(text).substr(0, 1));
    if (shown.empty()) {
        d.fail(inQuotes(text) + " no es un valor lógico válido");
    }
    return shown == "True";
}

double Table::asFloat(std::string_view field) const {
    const Impl& d = *m_impl;
    int i = d.fieldIndex(field);
    const dbf::Field& f = d.header.fields[static_cast<size_t>(i)];
    std::string text = asString(field);
    if (f.type == 'L') {
        // A logical reads as 1 or 0.
        return text == "True" ? 1.0 : 0.0;
    }
    if (isBlank(text)) {
        return 0.0;
    }
    // Blank by the typed-text rule reads as zero; the rest by the table's decimal rule.
    const std::optional<double> value = dbf::decimalValue(text);
    if (!value) {
        d.fail(inQuotes(text) + " no es un valor numérico válido");
    }
    return *value;
}

bool Table::isNull(std::string_view field) const {
    const Impl& d = *m_impl;
    int i = d.fieldIndex(field);
    const std::optional<std::string_view> row = d.currentRow();
    // With no current row every field counts as null.
    if (!row) {
        return true;
    }
    return dbf::isBlank(d.header.fields[static_cast<size_t>(i)], d.fieldBytes(*row, i));
}

void Table::setString(std::string_view field, std::string_view ansi) {
    Impl& d = *m_impl;
    int i = d.fieldIndex(field);
    // Character fields are cut to width rather than refused; other types go through encodeText and
    // fail when the value does not fit.
    if (d.header.fields[static_cast<size_t>(i)].type == 'C') {
        d.setCharacters(i, ansi);
        return;
    }
    d.setBytes(i, dbf::encodeText(d.header.fields[static_cast<size_t>(i)], ansi), ansi);
}

void Table::setInteger(std::string_view field, int value) {
    Impl& d = *m_impl;
    int i = d.fieldIndex(field);
    // The decimal text of the value is what an error message shows.
    d.setBytes(i, dbf::encodeInteger(d.header.fields[static_cast<size_t>(i)], value),
               std::to_string(value));
}

void Table::setBoolean(std::string_view field, bool value) {
    Impl& d = *m_impl;
    int i = d.fieldIndex(field);
    const dbf::Field& f = d.header.fields[static_cast<size_t>(i)];
    auto bytes =
        f.type == 'L' ? dbf::encodeBoolean(f, value) : dbf::encodeText(f, value ? "True" : "False");
    d.setBytes(i, bytes, value ? "True" : "False");
}

void Table::setFloat(std::string_view field, double value) {
    Impl& d = *m_impl;
    int i = d.fieldIndex(field);
    char shown[64];
    // The shortest text that reads back as the same double; 64 characters are enough for any
    // double. Example: 2.5 gives 2.5.
    auto r = std::to_chars(shown, shown + sizeof shown, value);
    d.setBytes(i, dbf::encodeNumber(d.header.fields[static_cast<size_t>(i)], value),
               std::string_view(shown, static_cast<size_t>(r.ptr - shown)));
}

void Table::clear(std::string_view field) {
    Impl& d = *m_impl;
    int i = d.fieldIndex(field);
    d.setBytes(i, dbf::blankBytes(d.header.fields[static_cast<size_t>(i)]), "");
}

// fieldNames is split on ';' with blanks trimmed, one value per field: CURSO; GRUPO with values 1A
// and B. Unknown names and a count mismatch fail before anything moves. The search runs over the
// visible view from its start and stops at the first match; with no match the cursor stays where
// it was.
bool Table::locate(std::string_view fieldNames, const std::vector<std::string>& values) {
    Impl& d = *m_impl;
    d.requireActive();
    std::vector<int> fields;
    size_t start = 0;
    while (true) {
        size_t end = fieldNames.find(';', start);
        std::string name = trimmed(fieldNames.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        fields.push_back(d.fieldIndex(name));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (fields.size() != values.size()) {
        d.fail("Búsqueda en la tabla " + d.shownPath() + ": " + std::to_string(fields.size()) +
               " campos y " + std::to_string(values.size()) + " valores");
    }
    // A pending edit is posted before the search, so the search sees it.
    d.checkBrowseMode();
    for (size_t p = 0; p < d.visible.size(); ++p) {
        const std::string_view record = d.records[static_cast<size_t>(d.visible[p])];
        bool all = true;
        for (size_t k = 0; k < fields.size() && all; ++k) {
            all = d.matches(fields[k], record, values[k]);
        }
        if (all) {
            d.pos = static_cast<int>(p);
            d.eof = d.bof = false;
            return true;
        }
    }
    return false;
}

void Table::setFilter(std::string_view expression) {
    Impl& d = *m_impl;
    // A filter that does not parse is refused and leaves the previous one in place.
    auto filtro = parseFilter(expression);
    if (!filtro) {
        d.fail("El filtro " + inQuotes(expression) + " de la tabla " + d.shownPath() +
               " no es válido: se espera CAMPO= 'VALOR'");
    }
    // The field is checked against the table only while it is open and filtering; otherwise open
    // or setFiltered checks it.
    if (d.active && d.filtered && d.findField(filtro->field) < 0) {
        d.fail("No se encuentra el campo " + inQuotes(filtro->field) + " del filtro de la tabla " +
               d.shownPath());
    }
    d.filterExpression = std::string(expression);
    d.filterSpec = std::move(filtro);
    if (d.active && d.filtered) {
        d.checkBrowseMode();
        d.rebuildView(-1);
        d.goFirst();
    }
}

void Table::setFiltered(bool on) {
    Impl& d = *m_impl;
    // Turning the filter off never fails; either way the view is rebuilt and the cursor goes to
    // the first row.
    if (on && d.active && d.filterSpec && d.findField(d.filterSpec->field) < 0) {
        d.fail("No se encuentra el campo " + inQuotes(d.filterSpec->field) +
               " del filtro de la tabla " + d.shownPath());
    }
    d.filtered = on;
    if (d.active) {
        d.checkBrowseMode();
        d.rebuildView(-1);
        d.goFirst();
    }
}

void Table::setIndexName(std::string_view tagName) {
    Impl& d = *m_impl;
    if (d.active) {
        int tag = -1;
        // An empty name returns to file order.
        if (!tagName.empty()) {
            for (size_t t = 0; t < d.index.tags.size(); ++t) {
                // No break: when several tags match, the last one wins.
                if (sameNameAZ(d.index.tags[t].name, tagName)) {
                    tag = static_cast<int>(t);
                }
            }
            if (tag < 0) {
                d.fail("La tabla " + d.shownPath() + " no tiene el índice " + inQuotes(tagName));
            }
            if (d.tagField[static_cast<size_t>(tag)] < 0) {
                d.fail("La tabla " + d.shownPath() + " tiene el índice " + inQuotes(tagName) +
                       ", pero este programa no sabe ordenar por él");
            }
        }
        d.checkBrowseMode();
        d.activeTag = tag;
        d.indexName = std::string(tagName);
        d.rebuildView(-1);
        d.goFirst();
    } else {
        // While closed the name is only stored; open checks it against the index.
        d.indexName = std::string(tagName);
    }
}

}  // namespace qv
