#pragma once

#include <QStyledItemDelegate>

// Draws the sidebar's rows: section headers; sites as a status mark, the name with its port or lock, and the folder
// shortened in the middle beneath; groups of sites that share a folder, with a chevron and a summary; hosts that
// Apache serves outside the managed block; and the line that says a search found nothing.
class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role {
        kindRole = Qt::UserRole + 1,
        pathRole,
        sslRole,
        missingRole,
        offloadedRole,
        siteNameRole,
        // A site's folder in full, as its help shows it.
        fullPathRole,
        // A member of a group, shown under it.
        indentedRole,
        captionRole,
        // The ThemeToken of a group's status dot.
        dotRole,
        expandedRole,
        // A group's shared folder.
        groupRole,
        // An unmanaged host's id, and whether a managed site has its name.
        unmanagedRole,
        clashRole,
        // A row's size as shown, the symbol of its size mark and the mark's help; read from the size store.
        sizeRole,
        sizeSymbolRole,
        sizeHelpRole,
        // Whose size the row shows, for the three roles above.
        sizeSourceRole,
    };
    enum Kind { header = 0, site = 1, group = 2, unmanaged = 3, placeholder = 4 };

    explicit SidebarDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The help of the part of the row at `at`: a site's lock, its folder or missing folder, and the mark of a size;
    // empty elsewhere.
    static QString helpAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& at);

private:
    // The heights of the text styles the rows use, measured once per theme and text size: a list of a thousand
    // sites asks for every row's height at each keystroke of the search.
    struct LineHeights {
        int body = 0;
        int caption = 0;
        int title3 = 0;
        int callout = 0;
    };
    LineHeights m_lines;
};
