#include "vintora-helper/Views/MenuView.h"

#include <QWidgetAction>

namespace MenuView {

QString shownTitle(const QString& title)
{
    QString shown = title;
    return shown.replace(u'&', QStringLiteral("&&"));
}

void fill(QMenu& menu, const QList<MenuRow>& rows, const Choices& choices)
{
    menu.clear();
    for (const MenuRow& row : rows) {
        switch (row.kind) {
        case MenuRow::Kind::separator:
            menu.addSeparator();
            break;
        case MenuRow::Kind::recentSite: {
            auto* action = new QWidgetAction(&menu);
            action->setDefaultWidget(new RecentSiteRow(row.link, row.folder, choices.recentSite));
            menu.addAction(action);
            break;
        }
        case MenuRow::Kind::text:
        case MenuRow::Kind::action: {
            QAction* action = menu.addAction(shownTitle(row.title));
            action->setEnabled(row.enabled);
            if (row.kind == MenuRow::Kind::action)
                QObject::connect(action, &QAction::triggered, &menu, [chose = choices.chose, row] { chose(row); });
            break;
        }
        }
    }
}

} // namespace MenuView
