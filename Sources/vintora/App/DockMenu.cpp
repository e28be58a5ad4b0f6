#include "vintora/App/DockMenu.h"

#include "vintora/Models/CommandBus.h"
#include "vintora/Models/SiteAddress.h"

#include <QMenu>

void fillDockMenu(QMenu& menu, const QList<Domain>& domains)
{
    menu.clear();
    for (const Domain& site : domains.mid(0, 5))
        menu.addAction(site.name, &menu, [site] { openSiteAddress(site); });
    if (!domains.isEmpty())
        menu.addSeparator();
    menu.addAction(QStringLiteral("New Site…"), &menu, [] { CommandBus::shared().post(Command::addDomain); });
}
