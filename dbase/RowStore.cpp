#include "dbase/RowStore.h"

#include <algorithm>

namespace qv {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

void RowStore::reset(std::size_t rowLength) {
    clear();
    m_rowLength = std::max<std::size_t>(rowLength, 1);
    m_rowsPerBlock = std::max<std::size_t>(kBlockBytes / m_rowLength, 1);
}

void RowStore::clear() {
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_size = 0;
}

std::string_view RowStore::operator[](std::size_t i) const {
    const std::string& block = m_blocks[i / m_rowsPerBlock];
    return std::string_view(block).substr((i % m_rowsPerBlock) * m_rowLength, m_rowLength);
}

void RowStore::push(std::string_view row) {
    if (m_size % m_rowsPerBlock == 0) {
        m_blocks.emplace_back();
        // The first block grows with its rows, so a small table takes little more than they do;
        // a table that needs a second block is big, and its blocks are made whole at once.
        if (m_blocks.size() > 1) {
            m_blocks.back().reserve(m_rowsPerBlock * m_rowLength);
        }
    }
    m_blocks.back().append(row.substr(0, m_rowLength));
    ++m_size;
}

void RowStore::replace(std::size_t i, std::string_view row) {
    std::string& block = m_blocks[i / m_rowsPerBlock];
    block.replace((i % m_rowsPerBlock) * m_rowLength, m_rowLength, row.substr(0, m_rowLength));
}

std::vector<std::string_view> RowStore::runsFrom(std::size_t from) const {
    std::vector<std::string_view> runs;
    for (std::size_t b = from / m_rowsPerBlock; b < m_blocks.size(); ++b) {
        const std::size_t skip = b == from / m_rowsPerBlock ? (from % m_rowsPerBlock) : 0;
        runs.push_back(std::string_view(m_blocks[b]).substr(skip * m_rowLength));
    }
    return runs;
}

}  // namespace qv
