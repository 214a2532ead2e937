#pragma once

#include <QIdentityProxyModel>

namespace qv {

// Sits between a file dialog and its file system model: the modification dates are written
// the Spanish way, whatever the system's locale, so no English month name shows.
class FechasEnEspanol : public QIdentityProxyModel {
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override;
};

}  // namespace qv
