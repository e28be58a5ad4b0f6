// The commands of the site detail pane:
//
//   ssl on|off                               flips the detail pane's HTTPS switch of the selected site
//   detail-menu TITLE                        chooses the item titled TITLE of the detail pane's More menu
//   offload NAME                             offloads NAME to a drive as the offload preview's button does
#include "Driver.h"
#include "vintora/Detail/SiteDetailPane.h"
#include "vintora/Models/DriveActions.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTest>

namespace {

SiteDetailPane* shownPane(const Driver& driver)
{
    auto* pane = driver.window().findChild<SiteDetailPane*>();
    return pane && pane->isVisible() ? pane : nullptr;
}

QString ssl(const Driver& driver, const QString& state)
{
    SiteDetailPane* pane = shownPane(driver);
    if (!pane)
        return Driver::error("no site detail");
    QCheckBox* toggle = pane->sslSwitch();
    const bool wanted = state == u"on";
    if (toggle->isChecked() == wanted)
        return Driver::ok(QStringLiteral("already"));
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(toggle->width() / 2, toggle->height() / 2));
    return toggle->isChecked() == wanted ? Driver::ok() : Driver::error("the switch did not move");
}

QString detailMenu(const Driver& driver, const QString& title)
{
    SiteDetailPane* pane = shownPane(driver);
    if (!pane || !pane->moreMenu())
        return Driver::error("no site detail");
    QAction* action = Driver::enabledItem(*pane->moreMenu(), title);
    if (!action)
        return Driver::error("no enabled item " + title);
    action->trigger();
    return Driver::ok();
}

QString offload(const Driver& driver, const QString& name)
{
    const std::optional<Domain> site = siteNamed(driver.window().domains(), name);
    if (!site)
        return Driver::error("not listed");
    driver.app().commands().drives().offload(*site, OffloadMode::external);
    return Driver::ok();
}

} // namespace

void addDetailCommands(Driver& driver)
{
    const Driver* d = &driver;
    driver.add("ssl", [d](const QString& state) { return ssl(*d, state); });
    driver.add("detail-menu", [d](const QString& title) { return detailMenu(*d, title); });
    driver.add("offload", [d](const QString& name) { return offload(*d, name); });
}
