/*
 * Gives the hostile-input tests two tools: an inotify watch that collects the names of entries
 * opened or read inside one folder, and a forked child that runs a job while seeing a folder
 * through a read-only bind mount. The watch is non-blocking, so abiertos drains only the events
 * already queued and returns at once. The child sends its job's text back through a pipe, and the
 * parent reads until the child closes its end, then reaps it. A lone byte 0x01 in place of that
 * text means the mount could not be made.
 */
#include "HostileSupport.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace qv::hostil {

namespace fs = std::filesystem;

VigilanciaDeAperturas::VigilanciaDeAperturas(const fs::path& carpeta)
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Either failure throws, so no object exists without a watch on the folder for both opens and
    // reads.
    if (m_fd < 0 || ::inotify_add_watch(m_fd, carpeta.c_str(), IN_OPEN | IN_ACCESS) < 0) {
        throw std::runtime_error("inotify on " + carpeta.string() + " failed");
    }
}

VigilanciaDeAperturas::~VigilanciaDeAperturas() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::vector<std::string> VigilanciaDeAperturas::abiertos() {
    std::vector<std::string> nombres;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        // With IN_NONBLOCK an empty queue makes read fail instead of waiting, which ends the
        // drain.
        if (n <= 0) {
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* evento = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events about the watched folder itself carry no name and are reported as ".".
            nombres.push_back(evento->len > 0 ? evento->name : ".");
            // Each record is the fixed header followed by len bytes of name, so this steps to the
            // next record in the same read.
            at += static_cast<ssize_t>(sizeof(inotify_event) + evento->len);
        }
    }
    return nombres;
}

std::string enCarpetaDeSoloLectura(const fs::path& carpeta,
                                   const std::function<std::string()>& trabajo,
                                   bool* sinPrivilegios) {
    int tubo[2];
    if (::pipe(tubo) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        ::close(tubo[0]);
        std::string respuesta;
        // The private mount namespace, with / made private recursively, keeps the bind and its
        // remount away from the parent; the read-only flag only takes effect on the second,
        // remount step.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(carpeta.c_str(), carpeta.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, carpeta.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
                0) {
            respuesta = "\x01";  // no mount: the parent skips
        } else {
            try {
                respuesta = trabajo();
            } catch (const std::exception& e) {
                respuesta = std::string("excepción: ") + e.what();
            }
        }
        (void)!::write(tubo[1], respuesta.data(), respuesta.size());
        ::_exit(0);
    }
    ::close(tubo[1]);
    std::string respuesta;
    char bloque[512];
    for (ssize_t n; (n = ::read(tubo[0], bloque, sizeof bloque)) > 0;) {
        respuesta.append(bloque, static_cast<std::size_t>(n));
    }
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    *sinPrivilegios = respuesta == "\x01";
    return respuesta;
}

}  // namespace qv::hostil
