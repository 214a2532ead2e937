#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileDescriptor.h"

// Other programs run by a test: to their end, or in the background while the test goes on.
namespace qv::prueba {

// Where a started program's standard output and error go.
enum class Salidas {
    Heredadas,   // to this process's
    Aparte,      // each to a pipe of its own
    Juntas,      // both to one pipe, in the order the program wrote them
    SoloSalida,  // the output to a pipe, the error to this process's
};

// How to start a program; every member but the first may be left out of a designated
// initializer (each has one of its own, so -Wmissing-field-initializers stays quiet).
struct Arranque {
    std::vector<std::string> argumentos;      // the program, looked for in PATH, and its arguments
    std::vector<std::string> variables = {};  // NAME=value, set over this process's environment
    bool soloEsasVariables = false;           // the program gets VARIABLES alone
    Salidas salidas = Salidas::Heredadas;
};

// What a program run to its end did.
struct Salida {
    int estado = -1;      // exit status; -1 when a signal ended it or it could not start
    int senal = 0;        // the signal that ended it, 0 when it exited
    std::string salida;   // standard output (and error, with Salidas::Juntas)
    std::string errores;  // standard error, with Salidas::Aparte
};

// A program started in the background with standard input on /dev/null; the destructor kills
// what still runs and reaps it.
class ProcesoHijo {
public:
    explicit ProcesoHijo(const Arranque& arranque);
    ~ProcesoHijo();
    ProcesoHijo(const ProcesoHijo&) = delete;
    ProcesoHijo& operator=(const ProcesoHijo&) = delete;

    // False when the program could not be started.
    bool arrancado() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // The exit status once the program ended (-1 when a signal ended it); nothing while it runs.
    std::optional<int> terminado();
    // Waits up to SECONDS for the end; nothing when the program still runs then.
    std::optional<int> esperar(int segundos);
    // What it wrote to its captured standard output until TEXT showed up or the output ended.
    std::string leerHasta(std::string_view texto);
    // Reads everything it writes to its captured outputs and waits for its end, however long.
    Salida recoger();

private:
    void anotarFin(int estado);

    pid_t m_pid = -1;
    std::optional<int> m_estado;
    int m_senal = 0;
    FileDescriptor m_salida;   // read end of the standard output's pipe
    FileDescriptor m_errores;  // read end of the standard error's pipe
    std::string m_leido;
};

// Runs ARRANQUE to its end; its outputs are captured apart unless it asks for them together.
Salida ejecutar(Arranque arranque);

// Runs the shell command line ORDEN to its end, its outputs captured apart.
Salida ejecutarEnShell(const std::string& orden);

// TEXT quoted for the shell.
std::string comillas(const std::string& texto);

}  // namespace qv::prueba
