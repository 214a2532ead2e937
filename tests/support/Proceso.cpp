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

extern char** environ;

namespace qv::prueba {

namespace {

std::string nombreDe(const std::string& variable) {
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
                cambiada = cambiada || nombreDe(nueva) == nombreDe(variable);
            }
            if (!cambiada) {
                entorno.push_back(variable);
            }
        }
    }
    entorno.insert(entorno.end(), arranque.variables.begin(), arranque.variables.end());
    return entorno;
}

std::vector<char*> punteros(std::vector<std::string>& textos) {
    std::vector<char*> p;
    for (std::string& t : textos) {
        p.push_back(t.data());
    }
    p.push_back(nullptr);
    return p;
}

// Appends what FD has to TEXT; false at the end of the output.
bool leerTrozo(int fd, std::string& texto) {
    char trozo[4096];
    const ssize_t n = ::read(fd, trozo, sizeof trozo);
    if (n > 0) {
        texto.append(trozo, static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && errno == EINTR;
}

}  // namespace

ProcesoHijo::ProcesoHijo(const Arranque& arranque) {
    int salida[2] = {-1, -1};
    int errores[2] = {-1, -1};
    const bool capturada = arranque.salidas != Salidas::Heredadas;
    if ((capturada && ::pipe2(salida, O_CLOEXEC) != 0) ||
        (arranque.salidas == Salidas::Aparte && ::pipe2(errores, O_CLOEXEC) != 0)) {
        for (int fd : salida) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        m_estado = -1;
        return;
    }
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (capturada) {
        posix_spawn_file_actions_adddup2(&acciones, salida[1], STDOUT_FILENO);
    }
    if (arranque.salidas == Salidas::Aparte || arranque.salidas == Salidas::Juntas) {
        const int destinoErrores = arranque.salidas == Salidas::Aparte ? errores[1] : salida[1];
        posix_spawn_file_actions_adddup2(&acciones, destinoErrores, STDERR_FILENO);
    }
    std::vector<std::string> argumentos = arranque.argumentos;
    std::vector<std::string> entorno = entornoPara(arranque);
    std::vector<char*> argv = punteros(argumentos);
    std::vector<char*> envp = punteros(entorno);
    if (argumentos.empty() ||
        ::posix_spawnp(&m_pid, argv[0], &acciones, nullptr, argv.data(), envp.data()) != 0) {
        m_pid = -1;
        m_estado = -1;
    }
    posix_spawn_file_actions_destroy(&acciones);
    for (int fd : {salida[1], errores[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    m_salida = salida[0];
    m_errores = errores[0];
}

ProcesoHijo::~ProcesoHijo() {
    if (!terminado()) {
        ::kill(m_pid, SIGKILL);
        int estado = 0;
        ::waitpid(m_pid, &estado, 0);
    }
    cerrarTubos();
}

void ProcesoHijo::reaped(int estado) {
    m_estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    m_senal = WIFSIGNALED(estado) ? WTERMSIG(estado) : 0;
}

void ProcesoHijo::cerrarTubos() {
    for (int* fd : {&m_salida, &m_errores}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

std::optional<int> ProcesoHijo::terminado() {
    if (m_estado || m_pid <= 0) {
        return m_estado;
    }
    int estado = 0;
    if (::waitpid(m_pid, &estado, WNOHANG) != m_pid) {
        return std::nullopt;
    }
    reaped(estado);
    return m_estado;
}

std::optional<int> ProcesoHijo::esperar(int segundos) {
    esperarA([this] { return terminado().has_value(); }, segundos);
    return terminado();
}

std::string ProcesoHijo::leerHasta(std::string_view texto) {
    while (m_salida >= 0 && m_leido.find(texto) == std::string::npos &&
           leerTrozo(m_salida, m_leido)) {
    }
    return m_leido;
}

Salida ProcesoHijo::recoger() {
    Salida s;
    s.salida = m_leido;
    std::vector<std::pair<int, std::string*>> abiertos;
    for (auto [fd, texto] : {std::pair{m_salida, &s.salida}, std::pair{m_errores, &s.errores}}) {
        if (fd >= 0) {
            abiertos.emplace_back(fd, texto);
        }
    }
    while (!abiertos.empty()) {
        std::vector<pollfd> vigilados;
        for (const auto& [fd, texto] : abiertos) {
            vigilados.push_back({fd, POLLIN, 0});
        }
        if (::poll(vigilados.data(), vigilados.size(), -1) < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t i = vigilados.size(); i-- > 0;) {
            if (vigilados[i].revents != 0 && !leerTrozo(abiertos[i].first, *abiertos[i].second)) {
                abiertos.erase(abiertos.begin() + static_cast<long>(i));
            }
        }
    }
    cerrarTubos();
    if (!m_estado && m_pid > 0) {
        int estado = 0;
        while (::waitpid(m_pid, &estado, 0) < 0 && errno == EINTR) {
        }
        reaped(estado);
    }
    s.estado = m_estado.value_or(-1);
    s.senal = m_senal;
    return s;
}

Salida ejecutar(Arranque arranque) {
    if (arranque.salidas == Salidas::Heredadas) {
        arranque.salidas = Salidas::Aparte;
    }
    ProcesoHijo proceso(arranque);
    Salida s = proceso.recoger();
    if (!proceso.arrancado()) {
        s.errores = "cannot start " + (arranque.argumentos.empty() ? "" : arranque.argumentos[0]);
    }
    return s;
}

Salida ejecutarEnShell(const std::string& orden) {
    return ejecutar({.argumentos = {"/bin/sh", "-c", orden}});
}

std::string comillas(const std::string& texto) {
    std::string salida = "'";
    for (const char c : texto) {
        salida += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return salida + "'";
}

}  // namespace qv::prueba
