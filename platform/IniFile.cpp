/*
 * Sets one key of an INI text while every other line keeps its bytes: the text is split into lines
 * with their endings kept apart, the first header naming the section is found, and then the key's
 * line in it is rewritten, or a line is added after the section's last non-blank line, or a new
 * section is appended at the end. Added lines take the ending of the first line, or CRLF when no
 * line has one. writeIniString reads the old file in binary, passes it through iniWithValue and
 * writes the result with ReplacingFile, so that a failed write leaves the old file in place.
 */
#include "platform/IniFile.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Error.h"
#include "platform/ReplacingFile.h"
#include "platform/Text.h"

namespace qv {

namespace {

// One line of the file, its ending kept apart so that untouched lines are written back as read.
struct Line {
    std::string text;
    std::string ending;
};

// "a\r\nb" gives {"a", "\r\n"} and {"b", ""}; a final newline adds no empty line after it, and
// empty text gives no lines at all.
std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back({std::string(text.substr(start)), ""});
            break;
        }
        std::size_t end = lf;
        // A CR counts as part of the ending only right before the LF; the end > start test keeps
        // an empty line from looking back into the line before it.
        if (end > start && text[end - 1] == '\r') {
            --end;
        }
        lines.push_back({std::string(text.substr(start, end - start)),
                         std::string(text.substr(end, lf + 1 - end))});
        start = lf + 1;
    }
    return lines;
}

std::string_view withoutBom(std::string_view s) {
    if (s.starts_with("\xEF\xBB\xBF")) {
        s.remove_prefix(3);
    }
    return s;
}

// The name of a section header line, or false when the line is not one.
bool sectionName(std::string_view line, std::string_view& name) {
    // The BOM is dropped so that a header on the first line of a file that starts with one is
    // still recognised.
    const std::string_view t = withoutSpacesAndTabs(withoutBom(line));
    if (t.empty() || t.front() != '[') {
        return false;
    }
    // A header without ']' takes the rest of the line as its name; "[ Main ]x" gives "Main".
    const std::size_t close = t.find(']');
    name = withoutSpacesAndTabs(t.substr(1, close == std::string_view::npos ? t.npos : close - 1));
    return true;
}

bool isComment(std::string_view line) {
    const std::string_view t = withoutSpacesAndTabs(line);
    return !t.empty() && (t.front() == ';' || t.front() == '#');
}

// The key of a "key=value" line, or false when the line has none.
bool keyName(std::string_view line, std::string_view& name) {
    if (isComment(line)) {
        return false;
    }
    // Only the first '=' splits, so "a=b=c" has key "a"; a line such as "=x" has no key.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    name = withoutSpacesAndTabs(line.substr(0, eq));
    return !name.empty();
}

std::string join(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& l : lines) {
        out += l.text;
        out += l.ending;
    }
    return out;
}

std::string unableToWrite(const std::filesystem::path& path) {
    return "Unable to write to " + path.string();
}

}  // namespace

std::string iniWithValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
    std::vector<Line> lines = splitLines(text);
    // Line endings are assumed uniform, so the first line's ending stands for the file's.
    const std::string eol = (!lines.empty() && !lines.front().ending.empty()) ? lines.front().ending
                                                                              : std::string("\r\n");

    // The first section of that name is the one Windows reads and writes.
    std::size_t header = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (sectionName(lines[i].text, name) && sameNameAZ(name, section)) {
            header = i;
            break;
        }
    }

    if (header == lines.size()) {
        // The last line must be ended before anything is appended after it.
        if (!lines.empty() && lines.back().ending.empty()) {
            lines.back().ending = eol;
        }
        lines.push_back({"[" + std::string(section) + "]", eol});
        lines.push_back({std::string(key) + "=" + std::string(value), eol});
        return join(lines);
    }

    // Starting at the header puts the key right after it when the section has no filled line;
    // blank lines at the section's end stay after the new key. Comment lines count as filled.
    std::size_t lastFilled = header;
    for (std::size_t i = header + 1; i < lines.size(); ++i) {
        std::string_view name;
        if (sectionName(lines[i].text, name)) {
            break;
        }
        if (keyName(lines[i].text, name) && sameNameAZ(name, key)) {
            // The key keeps its spelling in the file; only the value changes.
            lines[i].text = std::string(name) + "=" + std::string(value);
            return join(lines);
        }
        if (!withoutSpacesAndTabs(lines[i].text).empty()) {
            lastFilled = i;
        }
    }

    // The last filled line may be the file's last line, without an ending.
    if (lines[lastFilled].ending.empty()) {
        lines[lastFilled].ending = eol;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastFilled) + 1,
                 {std::string(key) + "=" + std::string(value), eol});
    return join(lines);
}

void writeIniString(const std::filesystem::path& path, std::string_view section,
                    std::string_view key, std::string_view value) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string old;
    // A missing file counts as empty text, which gets the section and key added.
    if (fs::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        if (!in || fs::is_directory(path, ec)) {
            throw Error(unableToWrite(path));
        }
        old.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // bad() tells a read error apart from the normal end of the file.
        if (in.bad()) {
            throw Error(unableToWrite(path));
        }
    }

    ReplacingFile file(path);
    // Every failing step gives the same message; the ReplacingFile destructor removes the
    // unfinished temporary.
    if (!file.open() || !file.write(iniWithValue(old, section, key, value)) || !file.commit()) {
        throw Error(unableToWrite(path));
    }
}

void writeIniInteger(const std::filesystem::path& path, std::string_view section,
                     std::string_view key, int value) {
    writeIniString(path, section, key, std::to_string(value));
}

}  // namespace qv
