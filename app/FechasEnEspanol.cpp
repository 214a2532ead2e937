/*
 * Rewrites only the displayed modification dates of a file system model in Spanish short format.
 * Everything else passes through unchanged.
 */
#include "app/FechasEnEspanol.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

namespace qv {

namespace {

constexpr int kColumnaFecha = 3;  // the file system model's "modified" column

}  // namespace

QVariant FechasEnEspanol::data(const QModelIndex& index, int role) const {
    if (role == Qt::DisplayRole && index.column() == kColumnaFecha) {
        // INDEX belongs to the proxy, so it is mapped before asking the source. Other source
        // models, roles and columns fall through to the base proxy.
        const auto* archivos = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (archivos != nullptr) {
            const QDateTime fecha = archivos->lastModified(mapToSource(index));
            return QLocale(QLocale::Spanish, QLocale::Spain).toString(fecha, QLocale::ShortFormat);
        }
    }
    return QIdentityProxyModel::data(index, role);
}

}  // namespace qv
