#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The rows of an open table, all of one length, in file order. They are kept side by side in
// blocks of about a megabyte, not as a string each: a row costs its own bytes and little more,
// and a growing table moves no rows but those of its first block while that block fills.
class RowStore {
public:
    // Drops every row; the rows to come measure ROWLENGTH bytes (at least 1).
    void reset(std::size_t rowLength);
    void clear();

    std::size_t size() const { return m_size; }
    std::size_t rowLength() const { return m_rowLength; }

    // Row I (below size()); valid until the store is reset or cleared.
    std::string_view operator[](std::size_t i) const;
    // Appends ROW, which must measure rowLength() bytes.
    void push(std::string_view row);
    // Replaces row I with ROW, of rowLength() bytes.
    void replace(std::size_t i, std::string_view row);
    // The bytes of rows FROM to the last, in order, as runs of consecutive rows: what a write
    // of those rows hands to the file one run at a time.
    std::vector<std::string_view> runsFrom(std::size_t from) const;

private:
    std::size_t m_rowLength = 1;
    std::size_t m_rowsPerBlock = 1;
    std::size_t m_size = 0;
    std::vector<std::string> m_blocks;  // m_rowsPerBlock rows each, the last maybe fewer
};

}  // namespace qv
