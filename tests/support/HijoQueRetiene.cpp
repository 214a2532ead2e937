#include "support/HijoQueRetiene.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace qv::prueba {

namespace {

// A pipe's read and write ends, closed on exec, so that a program the test starts cannot keep
// the child waiting.
void abrirTubo(FileDescriptor& lectura, FileDescriptor& escritura) {
    int extremos[2];
    if (::pipe2(extremos, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    lectura = FileDescriptor(extremos[0]);
    escritura = FileDescriptor(extremos[1]);
}

// The child's part: takes hold, answers over LISTO, and waits for SUELTA to close.
[[noreturn]] void enElHijo(const std::function<bool()>& retener, bool esperarSuelta, int listo,
                           int suelta) {
    for (int senal : {SIGTERM, SIGINT, SIGHUP}) {
        ::signal(senal, SIG_DFL);  // a shell may have had the test ignore them
    }
    bool ok = false;
    try {
        ok = retener();
    } catch (...) {
    }
    const char respuesta = ok ? 'y' : 'n';
    (void)!::write(listo, &respuesta, 1);
    if (ok && esperarSuelta) {
        char seguir;
        (void)!::read(suelta, &seguir, 1);  // end of file once the parent lets go
    }
    ::_exit(0);  // no destructors or atexit handlers of the test process
}

}  // namespace

HijoQueRetiene::HijoQueRetiene(const std::function<bool()>& retener, bool esperarSuelta) {
    FileDescriptor listoLectura, listoEscritura, sueltaLectura;
    abrirTubo(listoLectura, listoEscritura);
    abrirTubo(sueltaLectura, m_suelta);
    m_pid = ::fork();
    if (m_pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (m_pid == 0) {
        // The parent's ends: while the child held the write end it would never see it close.
        listoLectura.close();
        m_suelta.close();
        enElHijo(retener, esperarSuelta, listoEscritura.get(), sueltaLectura.get());
    }
    listoEscritura.close();
    sueltaLectura.close();
    char respuesta = 'n';
    m_reteniendo = ::read(listoLectura.get(), &respuesta, 1) == 1 && respuesta == 'y';
    if (!esperarSuelta) {
        soltar();
    }
}

HijoQueRetiene::~HijoQueRetiene() {
    soltar();
}

void HijoQueRetiene::soltar() {
    m_suelta.close();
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
    m_suelta.close();
    return WIFSIGNALED(estado) && WTERMSIG(estado) == senal;
}

}  // namespace qv::prueba
