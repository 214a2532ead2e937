#include "app/EntornoEspanol.h"

#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QStringList>

namespace qv {

namespace {

// Windows fonts and their metric-compatible stand-ins. MS Sans Serif has no clone of its own;
// Liberation Sans (Arial's metrics) is as narrow, where the fallback DejaVu Sans is wider.
struct Sustituto {
    const char* windows;
    const char* libre;
};
constexpr Sustituto kSustitutos[] = {
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
};

const QLocale kEspanol(QLocale::Spanish, QLocale::Spain);

}  // namespace

EntornoEspanol::EntornoEspanol() : m_localAnterior(QLocale()) {
    QLocale::setDefault(kEspanol);
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogo : {"qtbase", "qt"}) {
        auto traductor = std::make_unique<QTranslator>();
        if (traductor->load(kEspanol, QString::fromLatin1(catalogo), QStringLiteral("_"),
                            carpeta) &&
            QCoreApplication::installTranslator(traductor.get())) {
            m_traductores.push_back(std::move(traductor));
        }
    }
    for (const Sustituto& s : kSustitutos) {
        QFont::insertSubstitution(QString::fromLatin1(s.windows), QString::fromLatin1(s.libre));
    }
}

EntornoEspanol::~EntornoEspanol() {
    for (const Sustituto& s : kSustitutos) {
        QFont::removeSubstitutions(QString::fromLatin1(s.windows));
    }
    for (const auto& traductor : m_traductores) {
        QCoreApplication::removeTranslator(traductor.get());
    }
    QLocale::setDefault(m_localAnterior);
}

}  // namespace qv
