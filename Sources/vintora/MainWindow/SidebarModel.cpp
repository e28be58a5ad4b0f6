#include "vintora/MainWindow/SidebarModel.h"

#include "VintoraCore/Support/ByteCount.h"
#include "vintora/MainWindow/SidebarDelegate.h"
#include "vintora/Models/SiteSizeStore.h"

void SidebarModel::setSizes(const SiteSizeStore* sizes)
{
    m_sizes = sizes;
    sizesChanged();
}

void SidebarModel::setSizeSource(QStandardItem& item, RowSizeSource source)
{
    item.setData(QVariant::fromValue(std::move(source)), SidebarDelegate::sizeSourceRole);
}

void SidebarModel::sizesChanged()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0),
                         {SidebarDelegate::sizeRole, SidebarDelegate::sizeSymbolRole, SidebarDelegate::sizeHelpRole});
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    if (role != SidebarDelegate::sizeRole && role != SidebarDelegate::sizeSymbolRole
        && role != SidebarDelegate::sizeHelpRole)
        return QStandardItemModel::data(index, role);
    const QVariant stored = QStandardItemModel::data(index, SidebarDelegate::sizeSourceRole);
    if (!m_sizes || !stored.isValid())
        return {};
    const auto source = stored.value<RowSizeSource>();
    if (source.sites.isEmpty())
        return {};
    if (role == SidebarDelegate::sizeRole) {
        const auto bytes =
            source.group ? m_sizes->size(*source.group, source.sites) : m_sizes->size(source.sites.first());
        return bytes ? QVariant(formattedByteCount(*bytes)) : QVariant();
    }
    const auto mark = source.group ? m_sizes->sizeMark(source.sites) : m_sizes->sizeMark(source.sites.first());
    if (!mark)
        return {};
    return role == SidebarDelegate::sizeSymbolRole ? mark->symbol : mark->help;
}
