// The commands of the window as a whole:
//
//   idle                                     until no save and no busy job runs (60 s)
//   themes                                   the ids of the colour themes
//   theme ID | scale STEP                    switches the colour theme or the text size
//   shot FILE                                saves the window as a PNG
//   shot-of FILE [TITLE]                     saves the window titled TITLE, or the sheet on screen, as a PNG
//   close                                    closes the window; "quit" is printed once the app has quit
#include "Driver.h"
#include "VintoraCore/Support/BusyTracker.h"
#include "vintora/Controls/Sheet.h"
#include "vintora/Theme/TextScaleStore.h"
#include "vintora/Theme/ThemeStore.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>

namespace {

QString idle(const Driver& driver)
{
    return waitFor([&] { return !driver.app().saves().isBusy() && !BusyTracker::shared().isBusy(); }, 60)
               ? Driver::ok()
               : Driver::error("still busy");
}

QString themes()
{
    QStringList ids;
    for (const Theme& theme : ThemeStore::shared().themes())
        ids.append(theme.id);
    return Driver::ok(ids.join(u' '));
}

QString save(QWidget& shown, const QString& file)
{
    QApplication::processEvents();
    QTest::qWait(100);
    return shown.grab().save(file) ? Driver::ok() : Driver::error("cannot write " + file);
}

QString shotOf(const QString& file, const QString& title)
{
    QWidget* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const bool wanted = title.isEmpty() ? qobject_cast<Sheet*>(top) != nullptr : top->windowTitle() == title;
        if (wanted && top->isVisible())
            shown = top;
    }
    return shown ? save(*shown, file) : Driver::error("nothing shown titled " + title);
}

QString close(const Driver& driver)
{
    driver.window().close();
    return Driver::ok(driver.window().isVisible() ? QStringLiteral("waiting") : QStringLiteral("closed"));
}

} // namespace

void addWindowCommands(Driver& driver)
{
    const Driver* d = &driver;
    driver.add("idle", [d](const QString&) { return idle(*d); });
    driver.add("themes", [](const QString&) { return themes(); });
    driver.add("theme", [](const QString& id) {
        ThemeStore::shared().setSelectedID(id);
        return Driver::ok();
    });
    driver.add("scale", [](const QString& step) {
        TextScaleStore::shared().setScale(step.toDouble());
        return Driver::ok();
    });
    driver.add("shot", [d](const QString& file) { return save(d->window(), file); });
    driver.add("shot-of", [](const QString& a) { return shotOf(firstWord(a), afterFirstWord(a)); });
    driver.add("close", [d](const QString&) { return close(*d); });
}
