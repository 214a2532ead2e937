#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace qv {

// What Wine knows of a window handle (HWND): the X11 window of its top-level window and where
// its client area starts, in screen coordinates (under Wine those of the X root window).
struct WineWindow {
    std::uint64_t topLevel = 0;  // the HWND of its top-level window
    std::uint64_t x11 = 0;       // that top-level window's X11 window
    int clientX = 0;
    int clientY = 0;
};

// What quorvane-ventana.exe printed: the window when it printed all of it, else nothing.
std::optional<WineWindow> parseWineWindow(std::string_view output);

// Asks Wine about HANDLE by running HELPER (quorvane-ventana.exe) with `wine`, in this
// process's environment and so in the same Wine prefix, for at most LIMIT. Nothing when Wine
// does not know the handle, the window has no X11 window, or the helper cannot be run.
std::optional<WineWindow> askWine(const std::filesystem::path& helper, std::uint64_t handle,
                                  std::chrono::milliseconds limit);

}  // namespace qv
