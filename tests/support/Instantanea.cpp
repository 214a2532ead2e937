/*
 * Captures a folder tree as a map from relative path to contents, sorted by name, so two captures
 * can be compared entry by entry. The recursive walk, with default options, does not descend
 * through links to folders. Links are recorded by their target text. diferencias reports entries
 * that went missing, changed or appeared.
 */
#include "support/Instantanea.h"

#include "support/ContenidoDeArchivo.h"

namespace qv::prueba {

namespace fs = std::filesystem;

Instantanea instantanea(const fs::path& carpeta) {
    Instantanea todo;
    // A missing folder gives an empty map, so comparing it with a later capture reports every
    // entry as new.
    if (!fs::is_directory(carpeta)) {
        return todo;
    }
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(carpeta)) {
        // Lexically: relative() would follow a link to where it points.
        const std::string nombre = e.path().lexically_relative(carpeta).string();
        // The link test comes first because is_directory follows links and would record a link to
        // a folder as a folder.
        if (e.is_symlink()) {
            // The target is read, not resolved, so a link whose target is gone still shows.
            todo[nombre] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            todo[nombre] = kEsCarpeta;
        } else {
            todo[nombre] = leerArchivo(e.path());
        }
    }
    return todo;
}

std::set<std::string> nombresEn(const fs::path& carpeta) {
    std::set<std::string> nombres;
    // Not recursive; without an error_code, a missing FOLDER makes the iterator throw.
    for (const fs::directory_entry& e : fs::directory_iterator(carpeta)) {
        nombres.insert(e.path().filename().string());
    }
    return nombres;
}

std::vector<std::string> diferencias(const Instantanea& antes, const Instantanea& despues) {
    std::vector<std::string> distintas;
    // Missing and changed entries come first, then new ones: before {a:"1", b:"2"} and after
    // {b:"3", c:"4"} give "missing: a", "changed: b", "new: c".
    for (const auto& [nombre, bytes] : antes) {
        const auto otra = despues.find(nombre);
        if (otra == despues.end()) {
            distintas.push_back("missing: " + nombre);
        } else if (otra->second != bytes) {
            distintas.push_back("changed: " + nombre);
        }
    }
    for (const auto& [nombre, bytes] : despues) {
        if (antes.count(nombre) == 0) {
            distintas.push_back("new: " + nombre);
        }
    }
    return distintas;
}

}  // namespace qv::prueba
