#pragma once

#include <filesystem>
#include <memory>

#include "app/HostDocking.h"

class QWindow;

namespace qv {

// Docking into a real native window: checks with the window system that the window exists
// (nothing else would say so), then parents the main window's native window to it. On X11 a
// handle the X server does not know may be a window of a Windows program under Wine (an HWND):
// Wine is asked where it is, and the main window goes into the X11 window of its top-level
// window, at the HWND's client-area origin.
class NativeHostDocking : public HostDocking {
public:
    // WINEHELPER: quorvane-ventana.exe, run with wine to ask about an HWND; empty or missing,
    // only native windows are docked into.
    explicit NativeHostDocking(std::filesystem::path wineHelper = {});
    ~NativeHostDocking() override;

    void dock(QWidget& form, quintptr host) override;
    bool isDocked() const override { return m_host != nullptr; }

private:
    class RepaintAfterHost;

    std::filesystem::path m_wineHelper;
    // Outlives the docked window: the main window is destroyed before this object.
    std::unique_ptr<QWindow> m_host;
    std::unique_ptr<RepaintAfterHost> m_repaint;
};

}  // namespace qv
