/*
 * Turns the arguments after the program name into CliOptions, or into nothing when they do not
 * form a valid command, and supplies the help text.
 */
#include "cli/CliOptions.h"

namespace qv::cli {

// The first word picks the action. Each later word is either --plantilla with its value, allowed
// once and not for importar, or the single file, which is any word not starting with '-' and may
// be empty. So "exportar a.xml --plantilla X" gives file a.xml and plantilla X, while "importar
// a.xml --plantilla X" gives nothing.
std::optional<CliOptions> parseCliOptions(const std::vector<std::string>& arguments) {
    // --help or -h counts only when it is the sole argument; alongside other words it is rejected.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        return CliOptions{};
    }
    // An empty argument list is not help; it gives nothing.
    if (arguments.empty()) {
        return std::nullopt;
    }
    CliOptions options;
    if (arguments[0] == "exportar") {
        options.action = CliOptions::Action::exportar;
    } else if (arguments[0] == "importar") {
        options.action = CliOptions::Action::importar;
    } else if (arguments[0] == "comprobar") {
        options.action = CliOptions::Action::comprobar;
    } else {
        return std::nullopt;
    }
    bool haveFile = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--plantilla" && options.action != CliOptions::Action::importar &&
            !options.plantilla && i + 1 < arguments.size()) {
            options.plantilla = arguments[++i];
        } else if (!haveFile && (a.empty() || a[0] != '-')) {  // "": no document
            options.file = a;
            haveFile = true;
        } else {
            return std::nullopt;
        }
    }
    // Every action requires a file; an empty string counts as given.
    if (!haveFile) {
        return std::nullopt;
    }
    return options;
}

// The help text is in Spanish and also documents the work folder location and the exit statuses.
std::string usageText() {
    return "Uso:\n"
           "  quorvane-cli exportar ARCHIVO.xml [--plantilla CLAVE]\n"
           "  quorvane-cli importar ARCHIVO.xml\n"
           "  quorvane-cli comprobar ARCHIVO.xml [--plantilla CLAVE]\n"
           "  quorvane-cli --help\n"
           "\n"
           "exportar  rehace las tablas de Velkorin en la carpeta de trabajo a partir del\n"
           "          documento de intercambio ARCHIVO.xml. Si el documento tiene más de una\n"
           "          jornada escolar, --plantilla CLAVE elige la plantilla horaria; sin ella se\n"
           "          usa la primera jornada del documento.\n"
           "importar  escribe ResultadoVelkor<ARCHIVO>.xml junto a ARCHIVO.xml con los horarios\n"
           "          que Velkorin dejó en la carpeta de trabajo.\n"
           "comprobar dice qué datos del documento perdería o mezclaría una exportación y,\n"
           "          si la carpeta de trabajo tiene un horario, una importación, sin cambiar\n"
           "          nada: las ejecuta sobre copias en carpetas temporales. Estado de salida:\n"
           "          0 sin hallazgos, 1 con hallazgos, 2 si no se ha podido comprobar.\n"
           "\n"
           "Carpeta de trabajo: $WINEPREFIX/drive_c/VTEMP (WINEPREFIX vale ~/.wine por omisión).\n"
           "NIVELCAN.DBF se busca junto a este programa.\n"
           "Los mensajes del proceso salen por la salida estándar y los errores por la salida\n"
           "de errores. Tras exportar o importar se muestra el informe de lo que el traspaso\n"
           "pierde o mezcla, si lo hay. El estado de salida de exportar e importar es 0 solo\n"
           "si el proceso terminó con \"Proceso finalizado\".\n";
}

}  // namespace qv::cli
