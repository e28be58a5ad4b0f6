#pragma once

#include <QStyledItemDelegate>

// Draws the sidebar's rows: section headers, and sites as a status mark, the name with its port or lock, and the
// folder shortened in the middle beneath.
class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role { kindRole = Qt::UserRole + 1, pathRole, sslRole, missingRole, offloadedRole, siteNameRole };
    enum Kind { header = 0, site = 1 };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
