#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Sites/MultisiteDetector.h"

#include <QStandardItemModel>

#include <optional>

class SiteSizeStore;

// Whose size a sidebar row shows: one site, or the members of a group shown in its section.
struct RowSizeSource {
    std::optional<MultisiteGroup> group;
    QList<Domain> sites;
};
Q_DECLARE_METATYPE(RowSizeSource)

// The sidebar's rows. A row's size, its mark and the mark's help are read from the size store when the row is
// drawn, so that a measurement that ends repaints the rows on screen and builds nothing again.
class SidebarModel : public QStandardItemModel {
    Q_OBJECT

public:
    using QStandardItemModel::QStandardItemModel;

    void setSizes(const SiteSizeStore* sizes);
    static void setSizeSource(QStandardItem& item, RowSizeSource source);
    // The sizes changed: the rows are drawn again.
    void sizesChanged();

    QVariant data(const QModelIndex& index, int role) const override;

private:
    const SiteSizeStore* m_sizes = nullptr;
};
