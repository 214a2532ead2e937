/*
 * Inspects another program's X windows through one xcb connection opened in the constructor, which
 * also reads the first screen's root and interns the atoms the queries use. Each query sends one
 * request, waits for its reply and passes it through sinError. A failed request, such as one about
 * a window that has gone, becomes an empty or zero result.
 */
#include "wine/PantallaX.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qv::prueba {

namespace {

// xcb hands every reply and error over to the caller, to be released with free().
struct Liberar {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Respuesta = std::unique_ptr<T, Liberar>;

// ERROR by reference: it is read only once the reply call has filled it in (the order in which a
// call's arguments are evaluated is unspecified).
template <typename T>
Respuesta<T> sinError(T* respuesta, xcb_generic_error_t*& error) {
    // Ownership is taken first, so the reply is freed on the error path too, and a failed request
    // leaves the caller a null Respuesta.
    Respuesta<T> respuestaPropia(respuesta);
    if (error != nullptr) {
        std::free(error);
        error = nullptr;
        respuestaPropia.reset();
    }
    return respuestaPropia;
}

}  // namespace

PantallaX::PantallaX() {
    xcb_connection_t* conexion = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, and that object still has to be
    // released.
    if (xcb_connection_has_error(conexion)) {
        xcb_disconnect(conexion);
        return;
    }
    m_conexion = conexion;
    m_raiz = xcb_setup_roots_iterator(xcb_get_setup(m_conexion)).data->root;
    m_nombreUtf8 = atomo("_NET_WM_NAME");
    m_pid = atomo("_NET_WM_PID");
    m_protocolos = atomo("WM_PROTOCOLS");
    m_cerrar = atomo("WM_DELETE_WINDOW");
}

PantallaX::~PantallaX() {
    if (m_conexion != nullptr) {
        xcb_disconnect(m_conexion);
    }
}

std::vector<xcb_window_t> PantallaX::hijas(xcb_window_t ventana) const {
    xcb_generic_error_t* error = nullptr;
    const auto arbol = sinError(
        xcb_query_tree_reply(m_conexion, xcb_query_tree(m_conexion, ventana), &error), error);
    if (!arbol) {
        return {};
    }
    const xcb_window_t* lista = xcb_query_tree_children(arbol.get());
    // Copied into the vector before arbol frees the reply; X lists the children bottom to top in
    // stacking order.
    return {lista, lista + xcb_query_tree_children_length(arbol.get())};
}

xcb_window_t PantallaX::madre(xcb_window_t ventana) const {
    xcb_generic_error_t* error = nullptr;
    const auto arbol = sinError(
        xcb_query_tree_reply(m_conexion, xcb_query_tree(m_conexion, ventana), &error), error);
    return arbol ? arbol->parent : 0;
}

bool PantallaX::desciendeDe(xcb_window_t ventana, xcb_window_t antepasado) const {
    // The root's parent is 0, so the walk stops there, and ventana is not counted as its own
    // ancestor.
    for (xcb_window_t w = madre(ventana); w != 0; w = madre(w)) {
        if (w == antepasado) {
            return true;
        }
    }
    return false;
}

xcb_atom_t PantallaX::atomo(const char* nombre) const {
    xcb_generic_error_t* error = nullptr;
    const auto respuesta = sinError(
        xcb_intern_atom_reply(
            m_conexion,
            xcb_intern_atom(m_conexion, 0, static_cast<std::uint16_t>(std::strlen(nombre)), nombre),
            &error),
        error);
    return respuesta ? respuesta->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string PantallaX::propiedadTexto(xcb_window_t ventana, xcb_atom_t propiedad) const {
    xcb_generic_error_t* error = nullptr;
    // The length 1024 is in 32-bit units, so at most 4096 bytes of text are read. Any type is
    // accepted, so UTF8_STRING and STRING both pass.
    const auto respuesta = sinError(
        xcb_get_property_reply(
            m_conexion,
            xcb_get_property(m_conexion, 0, ventana, propiedad, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            &error),
        error);
    // Format 8 rules out an absent property (format 0) and 16- or 32-bit values.
    if (!respuesta || respuesta->format != 8) {
        return {};
    }
    const char* texto = static_cast<const char*>(xcb_get_property_value(respuesta.get()));
    return {texto, texto + xcb_get_property_value_length(respuesta.get())};
}

std::string PantallaX::nombre(xcb_window_t ventana) const {
    const std::string nombre = propiedadTexto(ventana, m_nombreUtf8);
    return nombre.empty() ? propiedadTexto(ventana, XCB_ATOM_WM_NAME) : nombre;
}

std::uint32_t PantallaX::proceso(xcb_window_t ventana) const {
    xcb_generic_error_t* error = nullptr;
    const auto respuesta = sinError(
        xcb_get_property_reply(
            m_conexion, xcb_get_property(m_conexion, 0, ventana, m_pid, XCB_ATOM_CARDINAL, 0, 1),
            &error),
        error);
    // A wrong type or an absent property gives format 0; one 32-bit item is 4 bytes of value.
    if (!respuesta || respuesta->format != 32 ||
        xcb_get_property_value_length(respuesta.get()) != 4) {
        return 0;
    }
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(respuesta.get()));
}

namespace {

// One GetWindowAttributes round trip, shared by visible and emergente.
Respuesta<xcb_get_window_attributes_reply_t> atributos(xcb_connection_t* conexion,
                                                       xcb_window_t ventana) {
    xcb_generic_error_t* error = nullptr;
    return sinError(xcb_get_window_attributes_reply(
                        conexion, xcb_get_window_attributes(conexion, ventana), &error),
                    error);
}

}  // namespace

bool PantallaX::visible(xcb_window_t ventana) const {
    const auto a = atributos(m_conexion, ventana);
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool PantallaX::emergente(xcb_window_t ventana) const {
    const auto a = atributos(m_conexion, ventana);
    return a && a->override_redirect != 0;
}

std::optional<Geometria> PantallaX::geometria(xcb_window_t ventana) const {
    xcb_generic_error_t* errorTamano = nullptr;
    // Width and height come from GetGeometry, but its x and y are relative to the parent, so the
    // origin comes from translating (0,0) into root coordinates.
    const auto tamano = sinError(
        xcb_get_geometry_reply(m_conexion, xcb_get_geometry(m_conexion, ventana), &errorTamano),
        errorTamano);
    xcb_generic_error_t* errorOrigen = nullptr;
    const auto origen = sinError(
        xcb_translate_coordinates_reply(
            m_conexion, xcb_translate_coordinates(m_conexion, ventana, m_raiz, 0, 0), &errorOrigen),
        errorOrigen);
    // Either failure, such as the window going between the two requests, yields no geometry.
    if (!tamano || !origen) {
        return std::nullopt;
    }
    return Geometria{origen->dst_x, origen->dst_y, tamano->width, tamano->height};
}

std::vector<xcb_window_t> PantallaX::buscar(xcb_window_t desde, const std::string& buscado,
                                            std::uint32_t pid) const {
    std::vector<xcb_window_t> halladas;
    // Depth-first, each window before its descendants; desde itself is never tested. Each child
    // costs several round trips, and a pid of 0 also matches windows without _NET_WM_PID, since
    // proceso returns 0 for them.
    for (const xcb_window_t w : hijas(desde)) {
        if (nombre(w) == buscado && proceso(w) == pid) {
            halladas.push_back(w);
        }
        for (const xcb_window_t debajo : buscar(w, buscado, pid)) {
            halladas.push_back(debajo);
        }
    }
    return halladas;
}

void PantallaX::pedirCierre(xcb_window_t ventana) const {
    xcb_client_message_event_t evento{};
    evento.response_type = XCB_CLIENT_MESSAGE;
    evento.format = 32;
    evento.window = ventana;
    evento.type = m_protocolos;
    evento.data.data32[0] = m_cerrar;
    evento.data.data32[1] = XCB_CURRENT_TIME;
    // With propagate 0 and an empty event mask, X delivers the event to the client that created
    // the window.
    xcb_send_event(m_conexion, 0, ventana, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&evento));
    // No reply is awaited, so the flush is what actually sends the request.
    xcb_flush(m_conexion);
}

}  // namespace qv::prueba
