/*
 * Starts programs with posix_spawnp, putting standard input on /dev/null and standard output and
 * error on close-on-exec pipes chosen by Salidas. The environment is built from this process's
 * own. ProcesoHijo owns the child: terminado polls its end without blocking, leerHasta reads
 * output up to a marker, and recoger drains every pipe with poll before reaping. Output that
 * leerHasta read is kept in m_leido, and recoger starts from it. ejecutar runs a program to its
 * end with its outputs captured.
 */
#include "support/Proceso.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "support/Espera.h"

// POSIX has programs declare environ themselves.
extern char** environ;

namespace qv::prueba {

namespace {

// Both ends of a pipe, closed on exec.
struct Tubo {
    FileDescriptor lectura;
    FileDescriptor escritura;
};

bool abrir(Tubo& tubo) {
    int extremos[2];
    if (::pipe2(extremos, O_CLOEXEC) != 0) {
        return false;
    }
    tubo = {FileDescriptor(extremos[0]), FileDescriptor(extremos[1])};
    return true;
}

std::string nombreDe(const std::string& variable) {
    // The text before the first '='; a variable without one is its own name.
    return variable.substr(0, variable.find('='));
}

// This process's environment with VARIABLES set over it, or VARIABLES alone.
std::vector<std::string> entornoPara(const Arranque& arranque) {
    std::vector<std::string> entorno;
    if (!arranque.soloEsasVariables) {
        for (char** v = environ; *v != nullptr; ++v) {
            const std::string variable = *v;
            bool cambiada = false;
            for (const std::string& nueva : arranque.variables) {
                // A given variable with the same name drops the inherited one, so PATH=/x hides
                // this process's PATH, and the new value is appended below.
                cambiada = cambiada || nombreDe(nueva) == nombreDe(variable);
            }
            if (!cambiada) {
                entorno.push_back(variable);
            }
        }
    }
    // Given variables go last, in their order; with soloEsasVariables they are the whole
    // environment.
    entorno.insert(entorno.end(), arranque.variables.begin(), arranque.variables.end());
    return entorno;
}

// The pointers point into TEXTOS, which must outlive the result and not change size; the list ends
// with the null that spawn needs.
std::vector<char*> punteros(std::vector<std::string>& textos) {
    std::vector<char*> p;
    for (std::string& t : textos) {
        p.push_back(t.data());
    }
    p.push_back(nullptr);
    return p;
}

// Starts ARRANQUE with standard input on /dev/null and its output and error on SALIDA and
// ERRORES (-1: this process's own); -1 when it cannot be started.
pid_t lanzar(const Arranque& arranque, int salida, int errores) {
    // With no arguments, argv[0] would be the null terminator.
    if (arranque.argumentos.empty()) {
        return -1;
    }
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    // The pipe ends are close-on-exec, but the dup2 copies on 1 and 2 do not carry that flag, so
    // the program keeps only its standard descriptors.
    posix_spawn_file_actions_addopen(&acciones, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (salida >= 0) {
        posix_spawn_file_actions_adddup2(&acciones, salida, STDOUT_FILENO);
    }
    if (errores >= 0) {
        posix_spawn_file_actions_adddup2(&acciones, errores, STDERR_FILENO);
    }
    // Copies are made because punteros needs mutable strings and ARRANQUE is const.
    std::vector<std::string> argumentos = arranque.argumentos;
    std::vector<std::string> entorno = entornoPara(arranque);
    std::vector<char*> argv = punteros(argumentos);
    std::vector<char*> envp = punteros(entorno);
    pid_t pid = -1;
    // Any nonzero result means no child was started, and -1 is reported.
    if (::posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&acciones);
    return pid;
}

// Appends what FD has to TEXT; false at the end of the output.
bool leerTrozo(int fd, std::string& texto) {
    char trozo[4096];
    // A read of 0 is end of file. Any failure other than EINTR also ends the source, while EINTR
    // returns true so the caller tries again.
    const ssize_t n = ::read(fd, trozo, sizeof trozo);
    if (n > 0) {
        texto.append(trozo, static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && errno == EINTR;
}

// Reads every pipe of FUENTES to its end, each into its text.
void leerHastaElFinal(std::vector<std::pair<int, std::string*>> fuentes) {
    while (!fuentes.empty()) {
        std::vector<pollfd> vigilados;
        for (const auto& [fd, texto] : fuentes) {
            vigilados.push_back({fd, POLLIN, 0});
        }
        // -1 waits with no timeout; an interrupted poll just goes round again.
        if (::poll(vigilados.data(), vigilados.size(), -1) < 0 && errno != EINTR) {
            return;
        }
        // Walks backwards so that erasing entry i leaves the indices still to visit unchanged. A
        // hang-up with no data sets revents too, and the read then sees end of file.
        for (std::size_t i = vigilados.size(); i-- > 0;) {
            if (vigilados[i].revents != 0 && !leerTrozo(fuentes[i].first, *fuentes[i].second)) {
                fuentes.erase(fuentes.begin() + static_cast<long>(i));
            }
        }
    }
}

}  // namespace

ProcesoHijo::ProcesoHijo(const Arranque& arranque) {
    Tubo salida;
    Tubo errores;
    const Salidas s = arranque.salidas;
    // Heredadas opens no pipe, Aparte opens two, and Juntas and SoloSalida open one. A failed pipe
    // leaves m_pid at -1 with estado -1.
    if ((s != Salidas::Heredadas && !abrir(salida)) || (s == Salidas::Aparte && !abrir(errores))) {
        m_estado = -1;
        return;
    }
    // Juntas sends the error into the output's own pipe; SoloSalida and Heredadas pass -1, so the
    // program keeps this process's error.
    const int destinoErrores = s == Salidas::Aparte   ? errores.escritura.get()
                               : s == Salidas::Juntas ? salida.escritura.get()
                                                      : -1;
    m_pid = lanzar(arranque, salida.escritura.get(), destinoErrores);
    if (m_pid < 0) {
        m_estado = -1;
    }
    // The write ends close here: the program holds its own copies.
    m_salida = std::move(salida.lectura);
    m_errores = std::move(errores.lectura);
}

ProcesoHijo::~ProcesoHijo() {
    // terminado reaps a child that already ended, and a child never started already has estado -1,
    // so only a running one is killed.
    if (!terminado()) {
        ::kill(m_pid, SIGKILL);
        int estado = 0;
        ::waitpid(m_pid, &estado, 0);
    }
}

void ProcesoHijo::anotarFin(int estado) {
    // A signalled end gives estado -1 and its signal; a normal exit gives its code and signal 0.
    m_estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    m_senal = WIFSIGNALED(estado) ? WTERMSIG(estado) : 0;
}

std::optional<int> ProcesoHijo::terminado() {
    // Once known, the status is kept, since waitpid can reap a child only once.
    if (m_estado || m_pid <= 0) {
        return m_estado;
    }
    int estado = 0;
    // Any result but the pid, such as 0 while the child runs, gives nothing.
    if (::waitpid(m_pid, &estado, WNOHANG) != m_pid) {
        return std::nullopt;
    }
    anotarFin(estado);
    return m_estado;
}

std::optional<int> ProcesoHijo::esperar(int segundos) {
    // The wait's own result is not used; asking terminado again gives the status or nothing.
    esperarA([this] { return terminado().has_value(); }, segundos);
    return terminado();
}

std::string ProcesoHijo::leerHasta(std::string_view texto) {
    // Stops once TEXT appears anywhere in what was read so far, at end of output, or when no
    // output is captured. It blocks between reads, and since reads take up to 4096 bytes it may
    // return text past TEXT.
    while (m_salida && m_leido.find(texto) == std::string::npos &&
           leerTrozo(m_salida.get(), m_leido)) {
    }
    return m_leido;
}

Salida ProcesoHijo::recoger() {
    Salida s;
    // Starts from what leerHasta already read, so that output is not lost.
    s.salida = m_leido;
    std::vector<std::pair<int, std::string*>> fuentes;
    if (m_salida) {
        fuentes.emplace_back(m_salida.get(), &s.salida);
    }
    if (m_errores) {
        fuentes.emplace_back(m_errores.get(), &s.errores);
    }
    // Both pipes are drained before the wait, so a program blocked on a full pipe can still
    // finish.
    leerHastaElFinal(fuentes);
    m_salida.close();
    m_errores.close();
    if (!m_estado && m_pid > 0) {
        int estado = 0;
        // Blocks until the end, retrying when interrupted.
        while (::waitpid(m_pid, &estado, 0) < 0 && errno == EINTR) {
        }
        anotarFin(estado);
    }
    // A program never started has no pid to wait for and keeps estado -1.
    s.estado = m_estado.value_or(-1);
    s.senal = m_senal;
    return s;
}

Salida ejecutar(Arranque arranque) {
    // Heredadas would capture nothing, so it becomes Aparte; the other modes stay.
    if (arranque.salidas == Salidas::Heredadas) {
        arranque.salidas = Salidas::Aparte;
    }
    ProcesoHijo proceso(arranque);
    Salida s = proceso.recoger();
    if (!proceso.arrancado()) {
        // This message replaces any captured error text of a program that did not start.
        s.errores = "cannot start " + (arranque.argumentos.empty() ? "" : arranque.argumentos[0]);
    }
    return s;
}

Salida ejecutarEnShell(const std::string& orden) {
    // The shell parses ORDEN itself, so arguments inside it need comillas.
    return ejecutar({.argumentos = {"/bin/sh", "-c", orden}});
}

std::string comillas(const std::string& texto) {
    std::string salida = "'";
    for (const char c : texto) {
        // Each ' closes the quotes, adds an escaped quote and reopens them: it's becomes
        // 'it'\''s'.
        salida += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return salida + "'";
}

}  // namespace qv::prueba
