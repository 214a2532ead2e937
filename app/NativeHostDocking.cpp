#include "app/NativeHostDocking.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/Error.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(QUORVANE_HAVE_XCB)
#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/WineWindow.h"
#endif

namespace qv {

namespace {

std::string hostName(quintptr host) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(host));
    return std::string("$") + digits;
}

// Where to dock: the native window and the main window's position inside it.
struct Place {
    WId window = 0;
    QPoint offset;
    bool wine = false;  // the top-level window of a Windows program under Wine
};

#if defined(QUORVANE_HAVE_XCB)

// Replies of xcb are malloc'ed.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

bool x11WindowExists(xcb_connection_t* connection, xcb_window_t window) {
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), &error));
    XcbReply<xcb_generic_error_t> owned(error);
    return reply != nullptr && error == nullptr;
}

// WINDOW's top left corner in root coordinates.
std::optional<QPoint> rootPosition(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr) {
        return std::nullopt;
    }
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), &error));
    XcbReply<xcb_generic_error_t> owned(error);
    if (reply == nullptr || error != nullptr) {
        return std::nullopt;
    }
    return QPoint(reply->dst_x, reply->dst_y);
}

// An HWND under Wine: its top-level window's X11 window, and its client-area origin relative
// to that window (Wine's screen coordinates are the X root window's).
std::optional<Place> wineWindowPlace(xcb_connection_t* connection,
                                     const std::filesystem::path& helper, quintptr host) {
    std::error_code ec;
    if (helper.empty() || !std::filesystem::is_regular_file(helper, ec)) {
        return std::nullopt;
    }
    const std::optional<WineWindow> wine = askWine(helper, host, std::chrono::seconds(20));
    if (!wine) {
        return std::nullopt;
    }
    const auto x11 = static_cast<xcb_window_t>(wine->x11);
    const std::optional<QPoint> origin = rootPosition(connection, x11);
    if (!origin) {
        return std::nullopt;
    }
    return Place{static_cast<WId>(x11), QPoint(wine->clientX, wine->clientY) - *origin, true};
}

#endif

// Where the window system puts HOST, or nothing when it knows no such window. Where it cannot
// be asked, QWindow::fromWinId's own answer is all there is.
std::optional<Place> hostPlace(quintptr host, const std::filesystem::path& wineHelper) {
    if (host == 0) {
        return std::nullopt;
    }
#if defined(Q_OS_WIN)
    (void)wineHelper;
    if (IsWindow(reinterpret_cast<HWND>(host)) == 0) {
        return std::nullopt;
    }
#elif defined(QUORVANE_HAVE_XCB)
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        xcb_connection_t* connection = x11Connection();
        if (connection == nullptr) {
            return std::nullopt;
        }
        if (!x11WindowExists(connection, static_cast<xcb_window_t>(host))) {
            return wineWindowPlace(connection, wineHelper, host);
        }
    }
#else
    (void)wineHelper;
#endif
    return Place{static_cast<WId>(host), QPoint(0, 0)};
}

}  // namespace

#if defined(QUORVANE_HAVE_XCB)

// Wine paints its top-level window over the X11 windows inside it, so a part of ours it has
// just repainted (say, where one of our dialogs closed) would stay covered: ours is painted
// again shortly after every exposure of the host window.
class NativeHostDocking::RepaintAfterHost : public QAbstractNativeEventFilter {
public:
    RepaintAfterHost(xcb_connection_t* connection, xcb_window_t host, QWidget& form)
        : m_host(host) {
        // Our own event mask on the host window; Wine's and Qt's selections stay as they are.
        XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, host), nullptr));
        const std::uint32_t mask =
            (attributes ? attributes->your_event_mask : 0U) | XCB_EVENT_MASK_EXPOSURE;
        xcb_change_window_attributes(connection, host, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
        m_later.setSingleShot(true);
        m_later.setInterval(200);
        QObject::connect(&m_later, &QTimer::timeout, &form, [form = QPointer<QWidget>(&form)] {
            if (form) {
                form->update();
            }
        });
        qApp->installNativeEventFilter(this);
    }
    ~RepaintAfterHost() override { qApp->removeNativeEventFilter(this); }
    RepaintAfterHost(const RepaintAfterHost&) = delete;
    RepaintAfterHost& operator=(const RepaintAfterHost&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) == XCB_EXPOSE) {
            const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
            if (expose->window == m_host && expose->count == 0) {
                m_later.start();
            }
        }
        return false;
    }

private:
    xcb_window_t m_host;
    QTimer m_later;
};

#else

class NativeHostDocking::RepaintAfterHost {};

#endif

NativeHostDocking::NativeHostDocking(std::filesystem::path wineHelper)
    : m_wineHelper(std::move(wineHelper)) {}

NativeHostDocking::~NativeHostDocking() = default;

void NativeHostDocking::dock(QWidget& form, quintptr host) {
    const std::optional<Place> place = hostPlace(host, m_wineHelper);
    if (!place) {
        throw Error("No se encuentra la ventana anfitriona " + hostName(host));
    }
    std::unique_ptr<QWindow> foreign(QWindow::fromWinId(place->window));
    if (!foreign) {
        throw Error("No se encuentra la ventana anfitriona " + hostName(host));
    }
    form.setWindowFlags(form.windowFlags() | Qt::FramelessWindowHint);
    form.winId();
    form.windowHandle()->setParent(foreign.get());
    form.move(place->offset);
    m_host = std::move(foreign);
#if defined(QUORVANE_HAVE_XCB)
    if (place->wine) {
        m_repaint = std::make_unique<RepaintAfterHost>(
            x11Connection(), static_cast<xcb_window_t>(place->window), form);
    }
#endif
}

}  // namespace qv
