#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the tests that run Windows programs under Wine share: one prefix made once in the build
// folder and kept, the environment every Wine program of a test gets, and Windows paths.
namespace qv::prueba {

// The prefix the Wine tests share; ctest runs them one at a time (RESOURCE_LOCK).
std::filesystem::path prefijoDeLasPruebas();

// True when PROGRAM is an executable file in a folder of PATH.
bool enElPath(const std::string& programa);

// This process's environment with PREFIX, no debug output and no prompt to install Mono or
// Gecko.
std::vector<std::string> entornoWine(const std::filesystem::path& prefijo);

// The same Linux path as a Wine program sees it (drive Z:).
std::string rutaWindows(const std::filesystem::path& ruta);

// TEXT quoted for the shell.
std::string comillas(const std::string& texto);

// Makes PREFIX with wineboot unless it was made before; true when it is ready.
bool prepararPrefijo(const std::filesystem::path& prefijo);

// A program (wine, wineboot) started in the environment of a prefix; while the object lives it
// runs, and the destructor kills what is still running and reaps it.
class ProcesoWine {
public:
    ProcesoWine(const std::filesystem::path& prefijo, std::vector<std::string> argumentos);
    ~ProcesoWine();
    ProcesoWine(const ProcesoWine&) = delete;
    ProcesoWine& operator=(const ProcesoWine&) = delete;

    // The exit status once the program ended (-1 when a signal ended it); nothing while it runs.
    std::optional<int> terminado();
    // Waits up to SECONDS for the end; nothing when the program still runs then.
    std::optional<int> esperar(int segundos);

private:
    pid_t m_pid = -1;
    std::optional<int> m_estado;
};

}  // namespace qv::prueba
