/*
 * Builds what each Wine test process needs: the prefix path fixed at build time, its environment
 * entries, Z: drive paths and a one-time wineboot.
 */
#include "wine/EntornoWine.h"

#include "support/Proceso.h"

namespace qv::prueba {

namespace fs = std::filesystem;

fs::path prefijoDeLasPruebas() {
    return TM_WINE_PREFIX;
}

std::vector<std::string> variablesWine(const fs::path& prefijo) {
    return {"WINEPREFIX=" + prefijo.string(), "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
}

std::string rutaWindows(const fs::path& ruta) {
    // For example /tmp/a/b becomes Z:\tmp\a\b; a relative path is made absolute first.
    std::string texto = "Z:" + fs::absolute(ruta).string();
    for (char& c : texto) {
        c = c == '/' ? '\\' : c;
    }
    return texto;
}

bool prepararPrefijo(const fs::path& prefijo) {
    // system.reg marks a booted prefix; only a wineboot that exits with 0 counts as ready.
    if (fs::exists(prefijo / "system.reg")) {
        return true;
    }
    fs::create_directories(prefijo);
    // Booting a fresh prefix takes up to a minute.
    ProcesoHijo arranque({.argumentos = {"wineboot", "-i"}, .variables = variablesWine(prefijo)});
    return arranque.esperar(300) == 0;
}

}  // namespace qv::prueba
