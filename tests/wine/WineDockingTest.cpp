// Quorvane started under Wine the way the timetabling program starts it: installed with
// scripts/quorvane-wine into the program's folder inside the prefix, started by a Windows
// program of ours (anfitrion.exe) through CreateProcess with a direction word and the handle of
// a child panel of its window. Quorvane docks into that panel, runs at once, is answered from
// outside through the X server, and leaves its result in Velkorin.ini beside the link.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dbase/Table.h"
#include "import/Fixtures.h"
#include "support/Espera.h"
#include "support/Herramientas.h"
#include "support/Proceso.h"
#include "wine/EntornoWine.h"
#include "wine/PantallaX.h"
#include "xml/XmlDocument.h"

namespace qv::prueba {
namespace {

namespace fs = std::filesystem;

const char* const kTitulo = "Exportar e importar datos entre Velkorin y Ondivia";
// How anfitrion.exe names the installed program, as the timetabling program does.
const char* const kQuorvaneEnWindows = "C:\\Velkorin\\Quorvane";
constexpr int kAncho = 632;
constexpr int kAlto = 266;
// The centre of "&Salir" in the window: its panel is at (0, 168), the button at (256, 32),
// 89 x 25.
constexpr int kSalirX = 256 + 44;
constexpr int kSalirY = 168 + 32 + 12;

const char* const kTablasExportadas[] = {
    "ASIGNOMT.DBF", "ASIGNOMT2.DBF", "PROFT.DBF",      "AULAT.DBF",       "CURSOST.DBF",
    "GRUPOST.DBF",  "ASIGT.DBF",     "DIASHORAST.DBF", "DIASHORAST2.DBF", "PERIODOS.DBF"};

// Velkorin.ini with VALUE under Transformado, among lines of the timetabling program's own.
std::string iniCon(const std::string& valor) {
    return "[Horario]\r\nCurso=2025-2026\r\n[Transformadores]\r\nTransformado=" + valor +
           "\r\nOrigen=Velkorin\r\n";
}

// The name=value lines anfitrion.exe writes; a line without "=" is a name with no value.
std::map<std::string, std::string> leerHechos(const fs::path& archivo) {
    std::map<std::string, std::string> hechos;
    std::string texto = leerArchivo(archivo);
    while (!texto.empty()) {
        const std::size_t fin = texto.find('\n');
        if (fin == std::string::npos) {
            break;  // a line still being written
        }
        std::string linea = texto.substr(0, fin);
        texto.erase(0, fin + 1);
        if (!linea.empty() && linea.back() == '\r') {
            linea.pop_back();
        }
        const std::size_t igual = linea.find('=');
        hechos[linea.substr(0, igual)] =
            igual == std::string::npos ? std::string() : linea.substr(igual + 1);
    }
    return hechos;
}

// "X,Y" as two numbers.
std::pair<int, int> par(const std::string& texto) {
    const std::size_t coma = texto.find(',');
    return {std::stoi(texto.substr(0, coma)), std::stoi(texto.substr(coma + 1))};
}

std::string leerProc(pid_t pid, const char* que) {
    return leerArchivo(fs::path("/proc") / std::to_string(pid) / que);
}

// True while PID is a running process (a zombie has ended).
bool sigueVivo(pid_t pid) {
    const std::string estado = leerProc(pid, "stat");
    const std::size_t parentesis = estado.rfind(')');
    return parentesis != std::string::npos && parentesis + 2 < estado.size() &&
           estado[parentesis + 2] != 'Z';
}

// The Quorvane Wine started in PREFIX: the process started by the Windows path of the
// installed program, with that prefix in its environment; 0 when there is none.
pid_t buscarQuorvane(const fs::path& prefijo) {
    const std::string variable = "WINEPREFIX=" + prefijo.string();
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
        const std::string nombre = e.path().filename().string();
        if (nombre.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(nombre));
        const std::string linea = leerProc(pid, "cmdline");
        const std::string entorno = leerProc(pid, "environ");
        if (linea.compare(0, linea.find('\0'), kQuorvaneEnWindows) == 0 &&
            entorno.find(std::string(1, '\0') + variable + '\0') != std::string::npos &&
            sigueVivo(pid)) {
            return pid;
        }
    }
    return 0;
}

class QuorvaneEnWine : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string falta = queFalta();
        if (!falta.empty()) {
            return faltaHerramienta(falta);
        }
        ASSERT_TRUE(m_pantalla.conectada()) << "no X server at DISPLAY";
        ASSERT_TRUE(prepararPrefijo(prefijo()));
        ASSERT_EQ(buscarQuorvane(prefijo()), 0) << "a Quorvane of another run is still running";
        fs::remove_all(trabajo());
        fs::remove_all(datos());
        fs::create_directories(datos());
        fs::copy_file(fs::path(TM_SOURCE_DIR) / "data" / "ejemplo.xml", documento());
        ASSERT_NO_FATAL_FAILURE(instalar());
    }

    void TearDown() override {
        if (m_quorvane > 0 && buscarQuorvane(prefijo()) == m_quorvane) {
            ::kill(m_quorvane, SIGKILL);
        }
        if (m_anfitrion) {
            escribirArchivo(fin(), "");
            m_anfitrion->esperar(20);
        }
    }

    static std::string queFalta() {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            return "an X server (DISPLAY; scripts/test.sh runs the tests under xvfb-run)";
        }
        for (const char* programa : {"wine", "wineboot", "xdotool"}) {
            if (!enElPath(programa)) {
                return programa;
            }
        }
        for (const fs::path& archivo : {anfitrionExe(), fs::path(TM_BIN_DIR) / "Quorvane"}) {
            if (!fs::exists(archivo)) {
                return archivo.string();
            }
        }
        return {};
    }

    static fs::path prefijo() { return prefijoDeLasPruebas(); }
    static fs::path carpetaPrograma() { return prefijo() / "drive_c" / "Velkorin"; }
    static fs::path ini() { return carpetaPrograma() / "Velkorin.ini"; }
    static fs::path trabajo() { return prefijo() / "drive_c" / "VTEMP"; }
    static fs::path datos() { return prefijo() / "drive_c" / "Datos"; }
    static fs::path documento() { return datos() / "horario.xml"; }
    static fs::path anfitrionExe() { return fs::path(TM_BIN_DIR) / "anfitrion.exe"; }
    fs::path hechos() const { return m_carpeta.path() / "hechos.txt"; }
    fs::path fin() const { return m_carpeta.path() / "fin"; }

    // A fresh program folder holding a Velkorin.ini of the timetabling program, and Quorvane
    // installed into it by the install command.
    void instalar() {
        fs::remove_all(carpetaPrograma());
        fs::create_directories(carpetaPrograma());
        escribirArchivo(ini(), iniCon("7"));
        const Salida instalado = ejecutar(
            {.argumentos = {(fs::path(TM_SOURCE_DIR) / "scripts" / "quorvane-wine").string(),
                            "instalar", "--desde", TM_BIN_DIR, carpetaPrograma().string()},
             .variables = {"WINEPREFIX=" + prefijo().string()},
             .salidas = Salidas::Juntas});
        ASSERT_EQ(instalado.estado, 0) << instalado.salida;
    }

    // anfitrion.exe started under Wine with WORD; returns once Quorvane runs.
    void arrancar(const std::string& palabra) {
        fs::remove(hechos());
        fs::remove(fin());
        m_anfitrion.emplace(
            Arranque{.argumentos = {"wine", anfitrionExe().string(), rutaWindows(hechos()),
                                    kQuorvaneEnWindows, palabra, rutaWindows(fin())},
                     .variables = variablesWine(prefijo())});
        ASSERT_TRUE(esperarA(
            [&] {
                m_hechos = leerHechos(hechos());
                return m_hechos.count("lanzado") != 0 || m_anfitrion->terminado();
            },
            120))
            << "anfitrion.exe did not get as far as starting Quorvane";
        ASSERT_EQ(m_hechos["lanzado"], "1")
            << "CreateProcess failed with error " << m_hechos["error"];
        ASSERT_TRUE(esperarA([&] { return (m_quorvane = buscarQuorvane(prefijo())) != 0; }, 30))
            << "Quorvane is not running";
    }

    // The host's top-level X11 window, as anfitrion.exe had it from Wine.
    xcb_window_t ventanaAnfitriona() const {
        return static_cast<xcb_window_t>(std::stoul(m_hechos.at("x11"), nullptr, 16));
    }

    // A viewable top-level window of Quorvane named NAME, or 0. Pop-ups (the file name's list of
    // completions) take the program's name as theirs: they are left out.
    xcb_window_t ventanaDeQuorvane(const std::string& nombre) const {
        for (const xcb_window_t w : m_pantalla.hijas(m_pantalla.raiz())) {
            if (m_pantalla.nombre(w) == nombre &&
                m_pantalla.proceso(w) == std::uint32_t(m_quorvane) && m_pantalla.visible(w) &&
                !m_pantalla.emergente(w)) {
                return w;
            }
        }
        return 0;
    }

    // The names of Quorvane's viewable top-level windows, for failure messages.
    std::string ventanasDeNivelSuperior() const {
        std::string nombres;
        for (const xcb_window_t w : m_pantalla.hijas(m_pantalla.raiz())) {
            if (m_pantalla.proceso(w) == std::uint32_t(m_quorvane) && m_pantalla.visible(w)) {
                nombres += " '" + m_pantalla.nombre(w) + "'";
            }
        }
        return nombres;
    }

    void esperarVentana(const std::string& nombre, xcb_window_t* ventana) const {
        ASSERT_TRUE(esperarA([&] { return (*ventana = ventanaDeQuorvane(nombre)) != 0; }, 30))
            << "no window '" << nombre << "' of Quorvane";
    }

    // Our window inside the host's window, borderless in its own size.
    void comprobarAcoplado(xcb_window_t* nuestra) const {
        const xcb_window_t anfitriona = ventanaAnfitriona();
        ASSERT_TRUE(esperarA(
            [&] {
                const std::vector<xcb_window_t> halladas =
                    m_pantalla.buscar(anfitriona, kTitulo, std::uint32_t(m_quorvane));
                *nuestra = halladas.empty() ? 0 : halladas.front();
                return *nuestra != 0;
            },
            15))
            << "our window is not inside the host's window; Quorvane's top-level windows:"
            << ventanasDeNivelSuperior();
        const std::optional<Geometria> g = m_pantalla.geometria(*nuestra);
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->ancho, kAncho);
        EXPECT_EQ(g->alto, kAlto);
    }

    // Our window, once shown, where the panel is on the screen.
    void comprobarEnElPanel(xcb_window_t nuestra) const {
        ASSERT_TRUE(esperarA([&] { return m_pantalla.visible(nuestra); }, 30))
            << "the docked window is not shown";
        const std::optional<Geometria> g = m_pantalla.geometria(nuestra);
        ASSERT_TRUE(g.has_value());
        const auto [x, y] = par(m_hechos.at("panel_pantalla"));
        EXPECT_EQ(g->x, x) << "not at the panel's left edge";
        EXPECT_EQ(g->y, y) << "not at the panel's top edge";
    }

    // Gives WINDOW the keyboard focus (there is no window manager to give it) and then does
    // ACTIONS (xdotool commands) with the keyboard or the mouse.
    static void actuar(xcb_window_t ventana, const std::string& acciones) {
        const std::string orden = "xdotool windowfocus --sync " + std::to_string(ventana) + " " +
                                  acciones + " >/dev/null 2>&1";
        ASSERT_EQ(ejecutarEnShell(orden).estado, 0) << orden;
    }

    void elegirDocumento(const fs::path& archivo) const {
        xcb_window_t dialogo = 0;
        ASSERT_NO_FATAL_FAILURE(esperarVentana("Archivo XML", &dialogo));
        ASSERT_NO_FATAL_FAILURE(actuar(dialogo, "type --delay 10 " + comillas(archivo.string())));
        // The list of completions the name field opens may take a Return of its own.
        const bool tomado = esperarA(
            [&] {
                ejecutarEnShell("xdotool windowfocus --sync " + std::to_string(dialogo) +
                                " key Return");
                return esperarA([&] { return !m_pantalla.visible(dialogo); }, 2);
            },
            10);
        ASSERT_TRUE(tomado) << "the file dialog did not take the document";
    }

    // Presses the default button of the next message box ("Proceso finalizado", "No existe
    // archivo").
    void aceptarMensaje() const {
        xcb_window_t caja = 0;
        ASSERT_NO_FATAL_FAILURE(esperarVentana("Quorvane", &caja));
        ASSERT_NO_FATAL_FAILURE(actuar(caja, "key Return"));
    }

    // Quorvane has ended; the host program, told to stop, ends well after it.
    void esperarFin() {
        ASSERT_TRUE(esperarA([&] { return !sigueVivo(m_quorvane); }, 30))
            << "Quorvane did not end; its top-level windows:" << ventanasDeNivelSuperior();
        escribirArchivo(fin(), "");
        EXPECT_EQ(m_anfitrion->esperar(30), 0) << "anfitrion.exe did not end well";
        EXPECT_EQ(leerHechos(hechos()).count("fin"), 1u);
    }

    // A completed export run of the document, docked.
    void exportarAcoplado() {
        ASSERT_NO_FATAL_FAILURE(arrancar("exportar"));
        xcb_window_t nuestra = 0;
        ASSERT_NO_FATAL_FAILURE(comprobarAcoplado(&nuestra));
        ASSERT_NO_FATAL_FAILURE(elegirDocumento(documento()));
        xcb_window_t plantillas = 0;
        ASSERT_NO_FATAL_FAILURE(esperarVentana("Plantillas Horarias", &plantillas));
        ASSERT_NO_FATAL_FAILURE(actuar(plantillas, "key Return"));  // "Continuar"
        ASSERT_NO_FATAL_FAILURE(aceptarMensaje());                  // "Proceso finalizado"
        ASSERT_NO_FATAL_FAILURE(esperarFin());
    }

    CarpetaTemporal m_carpeta;
    PantallaX m_pantalla;
    std::optional<ProcesoHijo> m_anfitrion;
    std::map<std::string, std::string> m_hechos;
    pid_t m_quorvane = 0;
};

// The first row's text in FIELD of TABLE in the work folder.
std::string primerValor(const fs::path& carpeta, const char* tabla, const char* campo) {
    Table t(carpeta, tabla);
    t.open(OpenMode::Shared);
    t.first();
    const std::string valor = t.eof() ? std::string() : t.asString(campo);
    t.close();
    return valor;
}

TEST_F(QuorvaneEnWine, ExportacionCompletaSeAcoplaYDejaUno) {
    ASSERT_NO_FATAL_FAILURE(exportarAcoplado());
    EXPECT_EQ(leerArchivo(ini()), iniCon("1"));
    for (const char* tabla : kTablasExportadas) {
        EXPECT_TRUE(fs::exists(trabajo() / tabla)) << tabla;
    }
}

TEST_F(QuorvaneEnWine, DialogoCanceladoDejaMenosUno) {
    ASSERT_NO_FATAL_FAILURE(arrancar("exportar"));
    xcb_window_t nuestra = 0;
    ASSERT_NO_FATAL_FAILURE(comprobarAcoplado(&nuestra));
    xcb_window_t dialogo = 0;
    ASSERT_NO_FATAL_FAILURE(esperarVentana("Archivo XML", &dialogo));
    m_pantalla.pedirCierre(dialogo);
    ASSERT_NO_FATAL_FAILURE(aceptarMensaje());  // "No existe archivo"
    ASSERT_NO_FATAL_FAILURE(esperarFin());
    EXPECT_EQ(leerArchivo(ini()), iniCon("-1"));
    EXPECT_FALSE(fs::exists(trabajo() / "PROFT.DBF"));
}

TEST_F(QuorvaneEnWine, ImportacionAcopladaEscribeElResultadoJuntoAlDocumento) {
    ASSERT_NO_FATAL_FAILURE(exportarAcoplado());
    ASSERT_EQ(leerArchivo(ini()), iniCon("1"));
    escribirArchivo(ini(), iniCon("7"));
    // One lesson placed the way the timetabling program would, from what the export wrote.
    const std::string dia = primerValor(trabajo(), "DIASHORAST.DBF", "DIA");
    const std::string hora = primerValor(trabajo(), "DIASHORAST.DBF", "HORA");
    escribirSoluc(trabajo() / "SOLUC.DBF",
                  {{primerValor(trabajo(), "PROFT.DBF", "ABREV"), std::stoi(dia), std::stoi(hora),
                    primerValor(trabajo(), "ASIGT.DBF", "CASIG"),
                    primerValor(trabajo(), "ASIGT.DBF", "CGRUP"), "",
                    primerValor(trabajo(), "AULAT.DBF", "ABREV")}});

    ASSERT_NO_FATAL_FAILURE(arrancar("importar"));
    xcb_window_t nuestra = 0;
    ASSERT_NO_FATAL_FAILURE(comprobarAcoplado(&nuestra));
    ASSERT_NO_FATAL_FAILURE(elegirDocumento(documento()));
    ASSERT_NO_FATAL_FAILURE(aceptarMensaje());  // "Proceso finalizado"
    ASSERT_NO_FATAL_FAILURE(esperarFin());
    EXPECT_EQ(leerArchivo(ini()), iniCon("1"));

    const fs::path resultado = datos() / "ResultadoVelkorhorario.xml";
    ASSERT_TRUE(fs::exists(resultado));
    XmlDocument documentoResultado;
    documentoResultado.load(resultado);
    const XmlNode horarios = documentoResultado.selectSingleNode(
        "/SERVICIO/BLOQUE_DATOS/grupo_datos[@seq='HORARIOS_REGULARES']");
    ASSERT_TRUE(horarios);
    EXPECT_FALSE(gruposDe(horarios).empty());
}

TEST_F(QuorvaneEnWine, OtraPalabraSeAcoplaSinEjecutarYSalirDejaCero) {
    ASSERT_NO_FATAL_FAILURE(arrancar("ayuda"));
    xcb_window_t nuestra = 0;
    ASSERT_NO_FATAL_FAILURE(comprobarAcoplado(&nuestra));
    ASSERT_NO_FATAL_FAILURE(comprobarEnElPanel(nuestra));
    // A run would have shown its file dialog before the window itself.
    EXPECT_EQ(ventanaDeQuorvane("Archivo XML"), 0u);
    const std::optional<Geometria> g = m_pantalla.geometria(nuestra);
    ASSERT_TRUE(g.has_value());
    ASSERT_NO_FATAL_FAILURE(actuar(nuestra, "mousemove " + std::to_string(g->x + kSalirX) + " " +
                                                std::to_string(g->y + kSalirY) + " click 1"));
    ASSERT_NO_FATAL_FAILURE(esperarFin());
    EXPECT_EQ(leerArchivo(ini()), iniCon("0"));
}

}  // namespace
}  // namespace qv::prueba
