/*
 * Asks Wine about a window handle by running a helper under wine and parsing what it prints.
 * askWine formats the handle and runs the helper within a time limit, then hands the output to
 * parseWineWindow, which needs all three lines before it gives a result.
 */
#include "platform/WineWindow.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "platform/ChildProcess.h"

namespace qv {

std::optional<WineWindow> parseWineWindow(std::string_view output) {
    std::istringstream lines{std::string(output)};
    WineWindow window;
    bool haveTopLevel = false, haveX11 = false, haveClient = false;
    // Each line gets a fresh stream, so the hex mode used for raiz and x11 does not carry over,
    // and cliente is read in decimal. Unknown lines are ignored, and a repeated line overrides the
    // earlier one.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name == "raiz") {
            haveTopLevel = static_cast<bool>(words >> std::hex >> window.topLevel);
        } else if (name == "x11") {
            // An X11 window of 0 counts as missing.
            haveX11 = static_cast<bool>(words >> std::hex >> window.x11) && window.x11 != 0;
        } else if (name == "cliente") {
            haveClient = static_cast<bool>(words >> window.clientX >> window.clientY);
        }
    }
    if (!haveTopLevel || !haveX11 || !haveClient) {
        return std::nullopt;
    }
    return window;
}

std::optional<WineWindow> askWine(const std::filesystem::path& helper, std::uint64_t handle,
                                  std::chrono::milliseconds limit) {
    char digits[32];
    // The handle is written as lowercase hexadecimal without 0x; its at most 16 digits fit the
    // buffer.
    std::snprintf(digits, sizeof digits, "%llx", static_cast<unsigned long long>(handle));
    const ProgramRun run = runProgram({"wine", helper.string(), digits}, limit);
    if (!run.finished || run.exitStatus != 0) {
        return std::nullopt;
    }
    return parseWineWindow(run.output);
}

}  // namespace qv
