// quorvane-ventana.exe under Wine, asked about the windows of a small Windows program: the X11
// window of the top-level window and where the child panel's client area starts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/WineWindow.h"
#include "support/Herramientas.h"
#include "support/Proceso.h"

// Xlib after everything else: its macros (None, Bool, Status) clash with C++ headers.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where panel.c puts its panel in the host's client area, and the panel's sunken edge.
constexpr int kPanelX = 70, kPanelY = 50, kClientEdge = 2;

fs::path binary(const char* name) {
    return fs::path(TM_BIN_DIR) / name;
}

// panel.exe running under wine (ctest gives the prefix), and the handles it printed; killed
// when the object goes.
class HostProgram {
public:
    HostProgram()
        : m_process({.argumentos = {"wine", binary("panel.exe").string()},
                     .salidas = qv::prueba::Salidas::SoloSalida}),
          m_output(m_process.leerHasta("raiz ")) {}

    // The handle printed after NAME ("panel", "raiz"), or 0.
    unsigned long handle(const std::string& name) const {
        const std::size_t at = m_output.find(name + " ");
        return at == std::string::npos ? 0 : std::stoul(m_output.substr(at + name.size()), 0, 16);
    }
    const std::string& output() const { return m_output; }

private:
    qv::prueba::ProcesoHijo m_process;
    std::string m_output;
};

class VentanaWine : public testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
            missing = "an X server (scripts/test.sh runs the tests under xvfb-run)";
        } else if (!qv::prueba::enElPath("wine") || !qv::prueba::enElPath("wineboot")) {
            missing = "wine";
        } else if (!fs::exists(binary("quorvane-ventana.exe")) ||
                   !fs::exists(binary("panel.exe"))) {
            missing = "quorvane-ventana.exe or panel.exe (x86_64-w64-mingw32-gcc)";
        }
        if (!missing.empty()) {
            return qv::prueba::faltaHerramienta(missing);
        }
        const fs::path prefix = std::getenv("WINEPREFIX");
        if (!fs::exists(prefix / "system.reg")) {
            fs::create_directories(prefix);
            ASSERT_EQ(qv::prueba::ejecutar({.argumentos = {"wineboot", "-i"}}).estado, 0);
        }
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
    }
    void TearDown() override {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }

    std::string x11Name(unsigned long window) {
        char* text = nullptr;
        std::string name;
        if (XFetchName(m_display, window, &text) && text != nullptr) {
            name = text;
            XFree(text);
        }
        return name;
    }

    // WINDOW's top left corner in root coordinates.
    std::pair<int, int> rootPosition(unsigned long window) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y,
                              &child);
        return {x, y};
    }

    Display* m_display = nullptr;
};

TEST_F(VentanaWine, GivesTheTopLevelsX11WindowAndThePanelsClientOrigin) {
    HostProgram host;
    const unsigned long panel = host.handle("panel"), root = host.handle("raiz");
    ASSERT_NE(panel, 0u) << host.output();
    ASSERT_NE(root, 0u) << host.output();
    const fs::path helper = binary("quorvane-ventana.exe");

    const std::optional<qv::WineWindow> window = qv::askWine(helper, panel, 60s);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->topLevel, root);
    EXPECT_EQ(x11Name(window->x11), "Velkorin");
    // The X server knows no window by the panel's handle: that is why Wine is asked.
    XSync(m_display, False);
    const auto [x, y] = rootPosition(window->x11);
    EXPECT_EQ(window->clientX - x, kPanelX + kClientEdge);
    EXPECT_EQ(window->clientY - y, kPanelY + kClientEdge);

    // The top-level window itself: the same X11 window, whose client area it is.
    const std::optional<qv::WineWindow> top = qv::askWine(helper, root, 60s);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->topLevel, root);
    EXPECT_EQ(top->x11, window->x11);
    EXPECT_EQ(std::make_pair(top->clientX, top->clientY), std::make_pair(x, y));
}

TEST_F(VentanaWine, AHandleWineDoesNotKnowEndsWithStatusOne) {
    HostProgram host;  // a running program, so that there are windows to be mistaken
    ASSERT_NE(host.handle("panel"), 0u) << host.output();
    const std::string helper = binary("quorvane-ventana.exe").string();
    const struct {
        const char* argument;
        int status;
    } cases[] = {{"7ff0ffe", 1}, {"0", 1}, {"xyz", 2}, {"", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const qv::ProgramRun run = qv::runProgram({"wine", helper, c.argument}, 60s);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.output, "");
    }
    EXPECT_FALSE(qv::askWine(helper, 0x7ff0ffe, 60s));
}

}  // namespace
