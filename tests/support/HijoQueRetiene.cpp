#include "support/HijoQueRetiene.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace qv::prueba {

HijoQueRetiene::HijoQueRetiene(const std::function<bool()>& retener, bool esperarSuelta) {
    int listo[2];
    // Close-on-exec, so that a program the test starts cannot keep the child waiting.
    if (::pipe2(listo, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (::pipe2(m_suelta, O_CLOEXEC) != 0) {
        ::close(listo[0]);
        ::close(listo[1]);
        throw std::runtime_error("pipe failed");
    }
    m_pid = ::fork();
    if (m_pid < 0) {
        ::close(listo[0]);
        ::close(listo[1]);
        cerrarSuelta();
        cerrarLectura();
        throw std::runtime_error("fork failed");
    }
    if (m_pid == 0) {
        ::close(listo[0]);
        ::close(m_suelta[1]);
        for (int senal : {SIGTERM, SIGINT, SIGHUP}) {
            ::signal(senal, SIG_DFL);  // a shell may have had the test ignore them
        }
        bool ok = false;
        try {
            ok = retener();
        } catch (...) {
        }
        const char respuesta = ok ? 'y' : 'n';
        (void)!::write(listo[1], &respuesta, 1);
        if (ok && esperarSuelta) {
            char seguir;
            (void)!::read(m_suelta[0], &seguir, 1);  // end of file once the parent lets go
        }
        ::_exit(0);  // no destructors or atexit handlers of the test process
    }
    ::close(listo[1]);
    cerrarLectura();
    char respuesta = 'n';
    m_reteniendo = ::read(listo[0], &respuesta, 1) == 1 && respuesta == 'y';
    ::close(listo[0]);
    if (!esperarSuelta) {
        soltar();
    }
}

HijoQueRetiene::~HijoQueRetiene() {
    soltar();
}

void HijoQueRetiene::soltar() {
    cerrarSuelta();
    if (m_pid > 0) {
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

bool HijoQueRetiene::matar(int senal) {
    if (m_pid <= 0) {
        return false;
    }
    ::kill(m_pid, senal);
    int estado = 0;
    ::waitpid(m_pid, &estado, 0);
    m_pid = -1;
    cerrarSuelta();
    return WIFSIGNALED(estado) && WTERMSIG(estado) == senal;
}

void HijoQueRetiene::cerrarLectura() {
    if (m_suelta[0] >= 0) {
        ::close(m_suelta[0]);
        m_suelta[0] = -1;
    }
}

void HijoQueRetiene::cerrarSuelta() {
    if (m_suelta[1] >= 0) {
        ::close(m_suelta[1]);
        m_suelta[1] = -1;
    }
}

}  // namespace qv::prueba
