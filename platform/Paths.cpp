#include "platform/Paths.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/Text.h"

namespace qv {

namespace fs = std::filesystem;

fs::path programFolder() {
    return executablePath().parent_path();
}

fs::path executablePath() {
#ifdef _WIN32
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return {};
        }
        if (n < buffer.size()) {
            return fs::path(std::wstring(buffer.data(), n));
        }
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return fs::current_path(ec) / "";
    }
    return exe;
#endif
}

fs::path findFile(const fs::path& folder, const std::string& name) {
    const fs::path exact = folder / name;
    std::error_code ec;
    if (fs::exists(exact, ec)) {
        return exact;
    }
    // On a case-sensitive file system another program may have written "Soluc.dbf" for SOLUC.
    // Of several candidates the first in name order wins, so the answer does not depend on the
    // order the directory lists them in.
    fs::path best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path candidate = it->path();
        if (sameNameAZ(candidate.filename().string(), name) &&
            (best.empty() || candidate.filename() < best.filename())) {
            best = candidate;
        }
    }
    return best.empty() ? exact : best;
}

fs::path indexPathFor(const fs::path& tablePath) {
    return findFile(tablePath.parent_path(), tablePath.stem().string() + ".MDX");
}

bool fileExists(const fs::path& path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace qv
