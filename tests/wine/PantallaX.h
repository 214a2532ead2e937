#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::prueba {

// Where a window is on the screen and how big it is.
struct Geometria {
    int x = 0;  // root coordinates of its top left corner
    int y = 0;
    int ancho = 0;
    int alto = 0;
};

// A connection to the X server of DISPLAY, for looking at the windows of other programs. Every
// request answers for itself: a window that has gone in the meantime is no error.
class PantallaX {
public:
    PantallaX();
    ~PantallaX();
    PantallaX(const PantallaX&) = delete;
    PantallaX& operator=(const PantallaX&) = delete;

    bool conectada() const { return m_conexion != nullptr; }
    xcb_window_t raiz() const { return m_raiz; }

    std::vector<xcb_window_t> hijas(xcb_window_t ventana) const;
    // The parent window; 0 when the window does not exist.
    xcb_window_t madre(xcb_window_t ventana) const;
    // True when ANCESTOR is above WINDOW in the window tree.
    bool desciendeDe(xcb_window_t ventana, xcb_window_t antepasado) const;
    // _NET_WM_NAME, or WM_NAME when the window has no other.
    std::string nombre(xcb_window_t ventana) const;
    // _NET_WM_PID; 0 when the window does not say.
    std::uint32_t proceso(xcb_window_t ventana) const;
    bool visible(xcb_window_t ventana) const;
    // True for a window the window manager is to leave alone (override-redirect): pop-ups.
    bool emergente(xcb_window_t ventana) const;
    std::optional<Geometria> geometria(xcb_window_t ventana) const;

    // The windows named NAME made by process PID anywhere below WINDOW.
    std::vector<xcb_window_t> buscar(xcb_window_t desde, const std::string& nombre,
                                     std::uint32_t pid) const;

    // The window manager's close request (WM_DELETE_WINDOW).
    void pedirCierre(xcb_window_t ventana) const;

private:
    xcb_atom_t atomo(const char* nombre) const;
    std::string propiedadTexto(xcb_window_t ventana, xcb_atom_t propiedad) const;

    xcb_connection_t* m_conexion = nullptr;
    xcb_window_t m_raiz = 0;
    xcb_atom_t m_nombreUtf8 = XCB_ATOM_NONE;
    xcb_atom_t m_pid = XCB_ATOM_NONE;
    xcb_atom_t m_protocolos = XCB_ATOM_NONE;
    xcb_atom_t m_cerrar = XCB_ATOM_NONE;
};

}  // namespace qv::prueba
