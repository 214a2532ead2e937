#include "wine/EntornoWine.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace qv::prueba {

namespace fs = std::filesystem;

fs::path prefijoDeLasPruebas() {
    return TM_WINE_PREFIX;
}

bool enElPath(const std::string& programa) {
    const char* path = std::getenv("PATH");
    std::string resto = path != nullptr ? path : "";
    while (!resto.empty()) {
        const std::size_t fin = resto.find(':');
        const fs::path candidato = fs::path(resto.substr(0, fin)) / programa;
        if (::access(candidato.c_str(), X_OK) == 0) {
            return true;
        }
        resto = fin == std::string::npos ? "" : resto.substr(fin + 1);
    }
    return false;
}

std::vector<std::string> entornoWine(const fs::path& prefijo) {
    std::vector<std::string> entorno;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string variable = *v;
        if (variable.rfind("WINEPREFIX=", 0) != 0 && variable.rfind("WINEDEBUG=", 0) != 0 &&
            variable.rfind("WINEDLLOVERRIDES=", 0) != 0) {
            entorno.push_back(variable);
        }
    }
    entorno.push_back("WINEPREFIX=" + prefijo.string());
    entorno.push_back("WINEDEBUG=-all");
    entorno.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
    return entorno;
}

std::string rutaWindows(const fs::path& ruta) {
    std::string texto = "Z:" + fs::absolute(ruta).string();
    for (char& c : texto) {
        c = c == '/' ? '\\' : c;
    }
    return texto;
}

std::string comillas(const std::string& texto) {
    std::string salida = "'";
    for (const char c : texto) {
        salida += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return salida + "'";
}

bool prepararPrefijo(const fs::path& prefijo) {
    if (fs::exists(prefijo / "system.reg")) {
        return true;
    }
    fs::create_directories(prefijo);
    // Booting a fresh prefix takes up to a minute.
    ProcesoWine arranque(prefijo, {"wineboot", "-i"});
    return arranque.esperar(300) == 0;
}

ProcesoWine::ProcesoWine(const fs::path& prefijo, std::vector<std::string> argumentos) {
    const std::vector<std::string> entorno = entornoWine(prefijo);
    std::vector<char*> argv;
    for (std::string& a : argumentos) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : entorno) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (m_pid < 0) {
        m_estado = -1;
    }
}

ProcesoWine::~ProcesoWine() {
    if (!terminado()) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

std::optional<int> ProcesoWine::terminado() {
    if (m_estado) {
        return m_estado;
    }
    int estado = 0;
    if (::waitpid(m_pid, &estado, WNOHANG) != m_pid) {
        return std::nullopt;
    }
    m_estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return m_estado;
}

std::optional<int> ProcesoWine::esperar(int segundos) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
    while (!terminado() && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return terminado();
}

}  // namespace qv::prueba
