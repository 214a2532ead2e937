// libFuzzer target: any bytes as a dBase table, read field by field through the table reader.
// An input holding the line "#MDX#" is split there: the bytes before are T.DBF, the bytes after
// its production index T.MDX, which the reader opens with the table. A TableError or
// ConversionError is an expected outcome; a crash, a sanitizer report or any other exception is
// a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbase/TableReader.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Error.h"
#include "platform/TemporaryFolder.h"

namespace {

constexpr std::string_view kMdxMarker = "\n#MDX#\n";
constexpr int kMaxRows = 5000;  // a header may claim millions of rows of one byte

void readTable(const std::filesystem::path& folder) {
    const qv::TableReader table(folder, "T.DBF", qv::OpenMode::Shared, "wwFuzz");
    const int rows = std::min(table.rowCount(), kMaxRows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < static_cast<int>(table.fields().size()); ++column) {
            (void)table.asString(row, column);
            (void)table.isNull(row, column);
            (void)table.matches(row, column, "1");
            try {
                switch (table.fields()[static_cast<std::size_t>(column)].kind) {
                    case qv::FieldKind::Integer:
                        (void)table.asInteger(row, column);
                        break;
                    case qv::FieldKind::Float:
                        (void)table.asFloat(row, column);
                        break;
                    case qv::FieldKind::Logical:
                        (void)table.asBoolean(row, column);
                        break;
                    case qv::FieldKind::Text:
                        break;
                }
            } catch (const qv::ConversionError&) {
                // A damaged number is reported, not misread.
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qv::TemporaryFolder folder("qv-fuzz-dbf-");
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t marker = input.find(kMdxMarker);
    const bool withIndex = marker != std::string_view::npos;
    std::error_code ec;
    std::filesystem::remove(folder.path() / "T.MDX", ec);
    qv::fuzz::writeFile(folder.path() / "T.DBF", input.substr(0, marker));
    if (withIndex) {
        qv::fuzz::writeFile(folder.path() / "T.MDX", input.substr(marker + kMdxMarker.size()));
    }
    try {
        readTable(folder.path());
    } catch (const qv::TableError&) {
        // A damaged table is refused with a message naming it.
    } catch (const qv::ConversionError&) {
    }
    return 0;
}
