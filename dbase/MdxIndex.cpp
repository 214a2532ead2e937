/*
 * Reads and writes dBase .MDX multiple-index files, each held whole in memory as a string. parse
 * checks the header and tag table and reads each tag's header. It marks a tag as plain only when
 * it has no ordering flags or filter and a supported key type and length. tagFor and keyFor derive
 * tags and keys from table fields, and compareKeys and sortEntries order the keys. build writes a
 * complete file: the header, a tag table threaded as a binary tree over tag names, and for each
 * tag a header block followed by B-tree nodes that writeNodes builds bottom-up. Entries passed to
 * build must already be sorted, because each node's highest key is taken from its last entry.
 */
#include "dbase/MdxIndex.h"

#include <algorithm>
#include <cstring>

#include "dbase/Bcd.h"
#include "dbase/DbfValue.h"
#include "platform/Error.h"
#include "platform/LittleEndian.h"
#include "platform/Text.h"

namespace qv::mdx {

namespace {

using dbf::putU16;
using dbf::putU32;
using dbf::readU16;
using dbf::readU32;

// File header.
constexpr size_t kVersionOffset = 0;
constexpr size_t kCreatedOffset = 1;
constexpr size_t kTableNameOffset = 4;
constexpr size_t kTableNameLength = 16;
constexpr size_t kPagesPerBlockOffset = 20;
constexpr size_t kBlockBytesOffset = 22;
constexpr size_t kProductionOffset = 24;
constexpr size_t kSlotsOffset = 25;
constexpr size_t kEntryLengthOffset = 26;
constexpr size_t kTagsInUseOffset = 28;
constexpr size_t kNextTagOffset = 30;
constexpr size_t kLanguageDriverOffset = 31;
constexpr size_t kPageCountOffset = 32;
constexpr size_t kUpdatedOffset = 44;
constexpr size_t kRootThreadOffset = 529;  // right thread of the pseudo entry 0
constexpr std::uint8_t kVersionDbase4 = 2;
constexpr size_t kStoredTableName = 8;

// Tag table entry.
constexpr size_t kEntryHeaderPage = 0;
constexpr size_t kEntryName = 4;
constexpr size_t kEntryNameLength = 11;
constexpr size_t kEntryKeyFormat = 15;
constexpr size_t kEntryLeftThread = 16;
constexpr size_t kEntryRightThread = 17;
constexpr size_t kEntryBackThread = 18;
constexpr size_t kEntryFixed = 19;
constexpr size_t kEntryKeyType = 20;

// Tag header block.
constexpr size_t kTagRoot = 0;
constexpr size_t kTagFilePages = 4;
constexpr size_t kTagKeyFormat = 8;
constexpr size_t kTagKeyType = 9;
constexpr size_t kTagLanguageDriver = 11;
constexpr size_t kTagKeyLength = 12;
constexpr size_t kTagMaxKeys = 14;
constexpr size_t kTagSecondaryType = 16;
constexpr size_t kTagItemLength = 18;
constexpr size_t kTagVersion = 20;
constexpr size_t kTagUnique = 23;
constexpr size_t kTagExpression = 24;
constexpr size_t kTagForFilter = 245;
constexpr size_t kTagKeysExist = 246;
constexpr size_t kTagFirstLeaf = 248;
constexpr size_t kTagLastLeaf = 252;
constexpr size_t kTagCreated = 257;
constexpr size_t kTagBareField = 480;
constexpr std::uint8_t kFieldKey = 0x10;
constexpr std::uint8_t kDescending = 0x08;
constexpr std::uint8_t kDistinct = 0x20;
constexpr std::uint8_t kUniqueFlag = 0x40;

// Node.
constexpr size_t kNodeEntries = 8;

// The year is stored as its offset from 1900 in one byte; fields out of range are clamped rather
// than rejected.
void putDate(std::string& bytes, size_t at, const CalendarDate& date) {
    bytes[at] = static_cast<char>(std::clamp(date.year - 1900, 0, 255));
    bytes[at + 1] = static_cast<char>(std::clamp(date.month, 1, 12));
    bytes[at + 2] = static_cast<char>(std::clamp(date.day, 1, 31));
}

// No clamping on read: the stored bytes come back as they are, so a month of 0 is possible.
CalendarDate readDate(std::string_view bytes, size_t at) {
    return {1900 + static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]),
            static_cast<unsigned char>(bytes[at + 2])};
}

// Takes the bytes up to the first NUL, or the whole view when there is none.
std::string cString(std::string_view bytes) {
    return std::string(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
}

[[noreturn]] void damaged(const std::string& path, const std::string& reason) {
    throw TableError("El índice " + path + " está dañado: " + reason, path);
}

// Julian day number of a YYYYMMDD text, 2000-01-01 being 2451545.
double julianDay(std::string_view text) {
    // Any text other than eight digits yields 0, which keyFor then stores as the key of a blank
    // date.
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return 0;
    }
    int y = std::stoi(std::string(text.substr(0, 4)));
    int m = std::stoi(std::string(text.substr(4, 2)));
    int d = std::stoi(std::string(text.substr(6, 2)));
    // a is 1 for January and February, which makes them months 10 and 11 of a year that starts in
    // March and is counted as the previous year. This puts the leap day last; adding 4800 to the
    // year keeps all the divisions positive.
    int a = (14 - m) / 12;
    long yy = y + 4800 - a;
    long mm = m + 12 * a - 3;
    return static_cast<double>(d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 -
                               32045);
}

// Threads of the binary tree over tag names, tags inserted in creation order (1-based numbers).
struct Threads {
    int left = 0;
    int right = 0;
    int back = 0;
};

// Tag 1 is the root. Each later tag walks down from it, going left when its name is lower and
// right otherwise, and hangs on the first empty side. Tags B, A, C give B.left=2, B.right=3, and
// back=1 for both A and C. The root's back stays 0, and equal names go right.
std::vector<Threads> nameTree(const std::vector<Tag>& tags) {
    std::vector<Threads> threads(tags.size());
    for (size_t i = 1; i < tags.size(); ++i) {
        size_t at = 0;
        while (true) {
            bool lower = tags[i].name < tags[at].name;
            int& child = lower ? threads[at].left : threads[at].right;
            if (child == 0) {
                child = static_cast<int>(i) + 1;
                threads[i].back = static_cast<int>(at) + 1;
                break;
            }
            at = static_cast<size_t>(child) - 1;
        }
    }
    return threads;
}

struct Node {
    std::uint32_t page = 0;
    std::string maxKey;
};

// Splits count items into groups of at most capacity, as evenly as possible.
std::vector<size_t> groupSizes(size_t count, size_t capacity) {
    // This is ceiling division: 10 items at capacity 4 give 3 groups, sized 4, 3 and 3. count must
    // be non-zero, because groups is used as a divisor.
    size_t groups = (count + capacity - 1) / capacity;
    std::vector<size_t> sizes(groups, count / groups);
    for (size_t i = 0; i < count % groups; ++i) {
        ++sizes[i];
    }
    return sizes;
}

struct TagNodes {
    std::uint32_t root = 0;
    std::uint32_t firstLeaf = 0;
    std::uint32_t lastLeaf = 0;
};

// Writes the tag's nodes from page nextPage on: leaves in key order, then each branch level.
TagNodes writeNodes(std::string& file, std::uint32_t& nextPage, const Tag& tag,
                    const std::vector<Entry>& entries) {
    const int item = itemLength(tag.keyLength);
    const int maxKeys = maxKeysPerNode(tag.keyLength);
    // A leaf holds at most maxKeys-1 keys and at least one. A branch takes at most maxKeys
    // children and at least two, so each level has fewer nodes than the one below it.
    const size_t leafCapacity = static_cast<size_t>(std::max(1, maxKeys - 1));
    const size_t branchChildren = static_cast<size_t>(std::max(2, maxKeys));

    // Each block is kPagesPerBlock zero-filled pages appended at the end of the file, so nextPage
    // always equals the file's page count.
    auto newBlock = [&]() {
        std::uint32_t page = nextPage;
        nextPage += kPagesPerBlock;
        file.resize(static_cast<size_t>(nextPage) * kPageSize, '\0');
        return page;
    };

    TagNodes result;
    if (entries.empty()) {
        // An empty tag still gets one zeroed block. Its key count reads 0, and it serves as root,
        // first leaf and last leaf.
        result.root = result.firstLeaf = result.lastLeaf = newBlock();
        return result;
    }

    std::vector<Node> level;
    size_t next = 0;
    for (size_t size : groupSizes(entries.size(), leafCapacity)) {
        Node node{newBlock(), {}};
        size_t base = static_cast<size_t>(node.page) * kPageSize;
        // Leaf layout: a u32 key count, then from byte kNodeEntries one item per entry, each a u32
        // record number followed by the key cut to keyLength.
        putU32(file, base, static_cast<std::uint32_t>(size));
        for (size_t i = 0; i < size; ++i) {
            const Entry& entry = entries[next + i];
            size_t at = base + kNodeEntries + i * item;
            putU32(file, at, entry.recordNumber);
            file.replace(at + 4, static_cast<size_t>(tag.keyLength),
                         entry.key.substr(0, static_cast<size_t>(tag.keyLength)));
        }
        next += size;
        // The node's highest key is the key of its last entry, which holds only if the entries are
        // sorted.
        node.maxKey = entries[next - 1].key;
        level.push_back(std::move(node));
    }
    result.firstLeaf = level.front().page;
    result.lastLeaf = level.back().page;

    // Each pass groups the current level under new parent nodes, until a single node is left; that
    // node becomes the root.
    while (level.size() > 1) {
        std::vector<Node> parents;
        size_t child = 0;
        for (size_t size : groupSizes(level.size(), branchChildren)) {
            // A parent's highest key is that of its last child, carried up to the next level.
            Node node{newBlock(), level[child + size - 1].maxKey};
            size_t base = static_cast<size_t>(node.page) * kPageSize;
            // A branch with n children stores n-1 items, each a child page and that child's
            // highest key, then one last child page with no key after it.
            const size_t keys = size - 1;
            putU32(file, base, static_cast<std::uint32_t>(keys));
            for (size_t i = 0; i < keys; ++i) {
                size_t at = base + kNodeEntries + i * item;
                putU32(file, at, level[child + i].page);
                file.replace(at + 4, static_cast<size_t>(tag.keyLength),
                             level[child + i].maxKey.substr(0, static_cast<size_t>(tag.keyLength)));
            }
            // This last child holds the keys above the final separator.
            putU32(file, base + kNodeEntries + keys * item, level[child + keys].page);
            child += size;
            parents.push_back(std::move(node));
        }
        level = std::move(parents);
    }
    result.root = level.front().page;
    return result;
}

}  // namespace

int itemLength(int keyLength) {
    // The item is a 4-byte number plus the key rounded up to a multiple of 4: a key length of 10
    // gives 4 + 12 = 16.
    return 4 + (keyLength + 3) / 4 * 4;
}

int maxKeysPerNode(int keyLength) {
    // 12 bytes of each block are kept out of the room for items.
    return static_cast<int>((kBlockSize - 12) / static_cast<size_t>(itemLength(keyLength)));
}

IndexFile parse(std::string_view file, const std::string& displayPath) {
    // The header pages must be present before any header offset is read.
    if (file.size() < kHeaderPages * kPageSize) {
        damaged(displayPath, "mide " + std::to_string(file.size()) +
                                 " bytes, menos que la cabecera de un índice .MDX");
    }
    std::uint8_t version = static_cast<std::uint8_t>(file[kVersionOffset]);
    if (version != 2 && version != 3) {
        damaged(displayPath,
                "no es un índice .MDX de dBase (versión " + std::to_string(version) + ")");
    }
    IndexFile index;
    index.created = readDate(file, kCreatedOffset);
    index.tableName = cString(file.substr(kTableNameOffset, kTableNameLength));
    index.languageDriver = static_cast<std::uint8_t>(file[kLanguageDriverOffset]);
    const unsigned tagCount = readU16(file, kTagsInUseOffset);
    const unsigned entryLength = static_cast<unsigned char>(file[kEntryLengthOffset]);
    // Tag counts above kMaxTags are rejected before the tag table is read.
    if (tagCount > static_cast<unsigned>(kMaxTags)) {
        damaged(displayPath, "indica " + std::to_string(tagCount) + " etiquetas");
    }
    // The entry length is checked only when there are tags; a file with no tags passes whatever
    // that byte holds.
    if (tagCount > 0 && entryLength != kTagEntryLength) {
        damaged(displayPath,
                "la longitud de las entradas de etiqueta es " + std::to_string(entryLength));
    }
    for (unsigned i = 0; i < tagCount; ++i) {
        std::string_view entry =
            file.substr(kTagTableOffset + i * kTagEntryLength, kTagEntryLength);
        Tag tag;
        tag.name = cString(entry.substr(kEntryName, kEntryNameLength));
        std::uint32_t page = readU32(entry, kEntryHeaderPage);
        // The product is computed in unsigned long long so a large page number cannot wrap. The
        // page must come after the header pages and lie wholly inside the file.
        if (page < kHeaderPages ||
            static_cast<unsigned long long>(page) * kPageSize + kPageSize > file.size()) {
            damaged(displayPath, "la etiqueta " + tag.name + " apunta a la página " +
                                     std::to_string(page) + ", fuera del archivo");
        }
        std::string_view header = file.substr(static_cast<size_t>(page) * kPageSize, kPageSize);
        auto format = static_cast<std::uint8_t>(header[kTagKeyFormat]);
        tag.keyType = header[kTagKeyType];
        tag.keyLength = readU16(header, kTagKeyLength);
        tag.expression = cString(header.substr(kTagExpression, kMaxExpression));
        tag.created = readDate(header, kTagCreated);
        // A plain tag has none of the descending, distinct or unique format bits, a zero unique
        // byte and no FOR filter. Tags that are not plain are still returned, with their names.
        tag.plain = (format & (kDescending | kDistinct | kUniqueFlag)) == 0 &&
                    header[kTagUnique] == 0 && header[kTagForFilter] == 0;
        // A tag also stays plain only for a C key of 1 to kMaxCharacterKey bytes, an N key of
        // exactly the BCD length, or a D key of 8 bytes.
        bool lengthFits =
            (tag.keyType == 'C' && tag.keyLength >= 1 && tag.keyLength <= kMaxCharacterKey) ||
            (tag.keyType == 'N' && tag.keyLength == kBcdKeyLength) ||
            (tag.keyType == 'D' && tag.keyLength == 8);
        if (!lengthFits) {
            tag.plain = false;
        }
        index.tags.push_back(std::move(tag));
    }
    return index;
}

Tag tagFor(const std::string& name, const dbf::Field& field, const CalendarDate& created) {
    Tag tag;
    tag.name = upperAZ(name);
    tag.expression = field.name;
    tag.created = created;
    // Numeric kinds get BCD keys. Every other kind, dates included, gets a character key as wide
    // as the field, so tagFor never makes a 'D' tag.
    if (dbf::isNumeric(field)) {
        tag.keyType = 'N';
        tag.keyLength = kBcdKeyLength;
    } else {
        tag.keyType = 'C';
        tag.keyLength = field.width;
    }
    return tag;
}

std::string keyFor(const dbf::Field& field, std::string_view raw, const Tag& tag) {
    switch (tag.keyType) {
        case 'N': {
            auto key = bcdFromDecimal(dbf::displayText(field, raw));
            // Blank or unparsable numbers are keyed as zero.
            return key ? *key : *bcdFromDecimal("0");
        }
        case 'D': {
            double day = julianDay(dbf::displayText(field, raw));
            // The key is the day number as a double copied byte for byte from memory.
            std::string key(8, '\0');
            std::memcpy(key.data(), &day, sizeof day);  // little-endian IEEE double
            return key;
        }
        default: {
            // Raw bytes are cut or blank-padded to the key length, with no case folding.
            std::string key(raw.substr(0, static_cast<size_t>(tag.keyLength)));
            key.resize(static_cast<size_t>(tag.keyLength), ' ');
            return key;
        }
    }
}

int compareKeys(char keyType, std::string_view a, std::string_view b) {
    switch (keyType) {
        case 'N':
            return compareBcd(a, b);
        case 'D': {
            double x = 0;
            double y = 0;
            // A key shorter than 8 bytes copies fewer bytes, and the rest of the double stays
            // zero.
            std::memcpy(&x, a.data(), std::min(a.size(), sizeof x));
            std::memcpy(&y, b.data(), std::min(b.size(), sizeof y));
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        default: {
            int c = a.compare(b);  // char_traits<char> compares as unsigned char
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
    }
}

void sortEntries(char keyType, std::vector<Entry>& entries) {
    std::sort(entries.begin(), entries.end(), [keyType](const Entry& x, const Entry& y) {
        int c = compareKeys(keyType, x.key, y.key);
        // Equal keys are ordered by record number, so the result does not depend on std::sort's
        // unstable order.
        return c != 0 ? c < 0 : x.recordNumber < y.recordNumber;
    });
}

std::string build(const IndexFile& index, const std::vector<std::vector<Entry>>& entriesPerTag,
                  const CalendarDate& today) {
    std::string file(kHeaderPages * kPageSize, '\0');
    file[kVersionOffset] = static_cast<char>(kVersionDbase4);
    putDate(file, kCreatedOffset, index.created);
    // Only the first kStoredTableName characters of the table name are written; the rest stay NUL.
    std::string tableName = index.tableName.substr(0, kStoredTableName);
    file.replace(kTableNameOffset, tableName.size(), tableName);
    putU16(file, kPagesPerBlockOffset, kPagesPerBlock);
    putU16(file, kBlockBytesOffset, kBlockSize);
    file[kProductionOffset] = 1;
    file[kSlotsOffset] = static_cast<char>(kTagSlots);
    file[kEntryLengthOffset] = static_cast<char>(kTagEntryLength);
    putU16(file, kTagsInUseOffset, static_cast<std::uint32_t>(index.tags.size()));
    // The next free tag number is one past the last tag.
    file[kNextTagOffset] = static_cast<char>(index.tags.size() + 1);
    file[kLanguageDriverOffset] = static_cast<char>(index.languageDriver);
    putDate(file, kUpdatedOffset, today);
    // Tag 1 is the root that nameTree builds, so the pseudo entry's right thread points at it.
    file[kRootThreadOffset] = 1;

    const std::vector<Threads> threads = nameTree(index.tags);
    std::uint32_t nextPage = kHeaderPages;
    for (size_t t = 0; t < index.tags.size(); ++t) {
        const Tag& tag = index.tags[t];
        // The header block is reserved before writeNodes runs, so it comes before the tag's nodes.
        const std::uint32_t headerPage = nextPage;
        nextPage += kPagesPerBlock;
        file.resize(static_cast<size_t>(nextPage) * kPageSize, '\0');
        static const std::vector<Entry> none;
        // A tag with no entry list in entriesPerTag is written as an empty tag.
        const std::vector<Entry>& entries = t < entriesPerTag.size() ? entriesPerTag[t] : none;
        TagNodes nodes = writeNodes(file, nextPage, tag, entries);

        size_t e = kTagTableOffset + t * kTagEntryLength;
        putU32(file, e + kEntryHeaderPage, headerPage);
        // The name is cut to one byte less than its slot, so the zeroed file always leaves a NUL
        // after it.
        file.replace(e + kEntryName, std::min(tag.name.size(), kEntryNameLength - 1), tag.name);
        file[e + kEntryKeyFormat] = static_cast<char>(kFieldKey);
        // Thread numbers are stored as single bytes.
        file[e + kEntryLeftThread] = static_cast<char>(threads[t].left);
        file[e + kEntryRightThread] = static_cast<char>(threads[t].right);
        file[e + kEntryBackThread] = static_cast<char>(threads[t].back);
        file[e + kEntryFixed] = 0x02;
        file[e + kEntryKeyType] = tag.keyType;

        size_t h = static_cast<size_t>(headerPage) * kPageSize;
        putU32(file, h + kTagRoot, nodes.root);
        putU32(file, h + kTagFilePages, kPagesPerBlock);
        file[h + kTagKeyFormat] = static_cast<char>(kFieldKey);
        file[h + kTagKeyType] = tag.keyType;
        file[h + kTagLanguageDriver] = static_cast<char>(index.languageDriver);
        putU16(file, h + kTagKeyLength, static_cast<std::uint32_t>(tag.keyLength));
        putU16(file, h + kTagMaxKeys, static_cast<std::uint32_t>(maxKeysPerNode(tag.keyLength)));
        // This field is 1 for date keys and 0 for all others.
        putU16(file, h + kTagSecondaryType, tag.keyType == 'D' ? 1 : 0);
        putU16(file, h + kTagItemLength, static_cast<std::uint32_t>(itemLength(tag.keyLength)));
        file[h + kTagVersion] = 0x03;
        // The expression gets the same cut, which always leaves a NUL after it.
        std::string expression = tag.expression.substr(0, kMaxExpression - 1);
        file.replace(h + kTagExpression, expression.size(), expression);
        file[h + kTagKeysExist] = entries.empty() ? 0 : 1;
        putU32(file, h + kTagFirstLeaf, nodes.firstLeaf);
        putU32(file, h + kTagLastLeaf, nodes.lastLeaf);
        putDate(file, h + kTagCreated, tag.created);
        file[h + kTagBareField] = 0x01;
    }
    // The total page count after all tags, which equals the file size divided by kPageSize.
    putU32(file, kPageCountOffset, nextPage);
    return file;
}

}  // namespace qv::mdx
