// The rows of an open table, kept in blocks: rows read back as stored across block boundaries,
// and the runs handed to a write hold exactly the rows asked for, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbase/RowStore.h"

namespace qv {
namespace {

std::string rowOf(std::size_t length, int n) {
    std::string row(length, static_cast<char>('a' + n % 26));
    row[0] = static_cast<char>('0' + n % 10);
    return row;
}

TEST(RowStore, RowsReadBackAndRunsCoverTheRowsAskedForWhateverTheRowLength) {
    // One byte a row, many rows a block; a third of a megabyte, three a block; more than a
    // megabyte, one a block.
    for (const std::size_t length :
         {std::size_t{1}, std::size_t{18}, std::size_t{349525}, std::size_t{1100000}}) {
        SCOPED_TRACE(length);
        RowStore store;
        store.reset(length);
        std::vector<std::string> expected;
        for (int n = 0; n < 10; ++n) {
            expected.push_back(rowOf(length, n));
            store.push(expected.back());
        }
        for (const int n : {0, 4, 9}) {
            expected[static_cast<std::size_t>(n)] = rowOf(length, n + 13);
            store.replace(static_cast<std::size_t>(n), expected[static_cast<std::size_t>(n)]);
        }
        ASSERT_EQ(store.size(), 10u);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(store[i], expected[i]) << "row " << i;
        }
        for (const std::size_t from :
             {std::size_t{0}, std::size_t{4}, std::size_t{9}, std::size_t{10}}) {
            std::string joined;
            for (const std::string_view run : store.runsFrom(from)) {
                joined += run;
            }
            std::string wanted;
            for (std::size_t i = from; i < expected.size(); ++i) {
                wanted += expected[i];
            }
            EXPECT_TRUE(joined == wanted) << "from row " << from;
        }
    }
}

TEST(RowStore, ResetDropsTheRows) {
    RowStore store;
    store.reset(4);
    store.push("abcd");
    store.reset(2);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(store.runsFrom(0).empty());
    store.push("xy");
    EXPECT_EQ(store[0], "xy");
}

}  // namespace
}  // namespace qv
