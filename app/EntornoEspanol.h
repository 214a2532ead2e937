#pragma once

#include <QLocale>
#include <QTranslator>
#include <memory>
#include <vector>

namespace qv {

// While it lives, the texts Qt itself draws (file dialog, context menus, standard buttons) are
// Spanish, and the Windows font names the windows ask for ("MS Sans Serif", "Arial") are served
// by metric-compatible fonts, so texts take the room they were designed for. Create it once,
// right after the QApplication.
class EntornoEspanol {
public:
    EntornoEspanol();
    ~EntornoEspanol();
    EntornoEspanol(const EntornoEspanol&) = delete;
    EntornoEspanol& operator=(const EntornoEspanol&) = delete;

    // True when Qt's Spanish translations were found and installed.
    bool traducido() const { return !m_traductores.empty(); }

private:
    std::vector<std::unique_ptr<QTranslator>> m_traductores;
    QLocale m_localAnterior;
};

}  // namespace qv
