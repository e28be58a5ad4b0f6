// Drives the real app over the live services: the windows that the program starts, clicked and typed into with
// QtTest as a person would. It reads one command per line on standard input and answers each with one line,
// "ok" and what it found, or "error" and why; the next command is read once the answer is out.
//
//   wait-listed NAME | wait-unlisted NAME    until the sidebar lists NAME or no longer does (20 s)
//   section NAME                             the header of the sidebar section that lists NAME
//   select NAME                              clicks NAME's row
//   row-menu NAME ITEM                       picks ITEM of NAME's context menu
//   click TEXT                               clicks the toolbar or window button titled TEXT
//   menu-enabled TITLE                       whether the menu item titled TITLE is enabled
//   key SEQUENCE                             types a shortcut such as "Ctrl+Shift+R" into the window
//   dialog [SECONDS]                         the title of the dialog on screen, waiting for one (10 s)
//   dialog-message                           the message of the dialog on screen
//   answer BUTTON                            clicks BUTTON in the dialog on screen
//   choose PATH                              picks PATH in the file panel on screen
//   offload NAME                             offloads NAME to a drive as the offload preview's button does
//   sheet-text                               the texts of the sheet on screen, such as a progress sheet's outcome
//   new-site NAME PATH                       adds NAME over PATH through the New Site form
//   edit-aliases ALIASES                     sets the selected site's aliases in the edit sheet and saves
//   ssl on|off                               flips the detail pane's HTTPS switch of the selected site
//   detail-menu TITLE                        chooses the item titled TITLE of the detail pane's More menu
//   sheet-escape                             presses Escape in the sheet on screen
//   idle                                     until no save and no busy job runs (60 s)
//   menu TITLE                               chooses the menu item titled TITLE
//   themes                                   the ids of the colour themes
//   theme ID | scale STEP                    switches the colour theme or the text size
//   shot FILE                                saves the window as a PNG
//   shot-of FILE [TITLE]                     saves the window titled TITLE, or the sheet on screen, as a PNG
//   close                                    closes the window; "quit" is printed once the app has quit
#include "VintoraCore/Support/BusyTracker.h"
#include "vintora/App/AppWindows.h"
#include "vintora/Controls/Sheet.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Detail/SiteDetailPane.h"
#include "vintora/Forms/SiteFields.h"
#include "vintora/Forms/SiteSheets.h"
#include "vintora/MainWindow/SidebarDelegate.h"
#include "vintora/Models/DriveActions.h"
#include "vintora/Theme/TextScaleStore.h"
#include "vintora/Theme/ThemeStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <thread>

#include <unistd.h>

namespace {

// The answers go out on what standard output was at start; the app's own printing goes to standard error, so that
// a warning never reads as an answer.
FILE* answers()
{
    static FILE* const out = [] {
        FILE* replies = fdopen(dup(STDOUT_FILENO), "w");
        dup2(STDERR_FILENO, STDOUT_FILENO);
        return replies;
    }();
    return out;
}

void answer(const QString& line)
{
    std::fprintf(answers(), "%s\n", qPrintable(line));
    std::fflush(answers());
}

// Turns the event loop until `done` holds or `seconds` have passed.
bool waitFor(const std::function<bool()>& done, int seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QTest::qWait(20);
    }
    return true;
}

class Driver {
public:
    explicit Driver(AppWindows& app)
        : m_app(app)
    {
    }

    QString run(const QString& command, const QString& argument)
    {
        const auto found = m_commands.find(command);
        return found == m_commands.end() ? error("unknown command " + command) : found.value()(argument);
    }

private:
    static QString ok(const QString& detail = {}) { return detail.isEmpty() ? "ok" : "ok " + detail; }
    static QString error(const QString& why) { return "error " + why; }

    MainWindow& window() { return m_app.window(); }
    QListView* list() { return window().findChild<QListView*>(QStringLiteral("sidebar")); }
    QWidget* dialog() { return window().dialogs().current(); }

    QModelIndex row(const QString& name)
    {
        QAbstractItemModel* model = list()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, 0);
            if (index.data(SidebarDelegate::siteNameRole).toString() == name)
                return index;
        }
        return {};
    }

    QString section(const QString& name)
    {
        const QModelIndex found = row(name);
        if (!found.isValid())
            return error("not listed");
        for (int r = found.row(); r >= 0; --r) {
            const QModelIndex index = list()->model()->index(r, 0);
            if (index.data(SidebarDelegate::kindRole).toInt() == SidebarDelegate::header)
                return ok(index.data().toString());
        }
        return ok("Sites");
    }

    QString select(const QString& name)
    {
        const QModelIndex index = row(name);
        if (!index.isValid())
            return error("not listed");
        list()->scrollTo(index);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(index).center());
        return window().selectedDomain() && window().selectedDomain()->name == name ? ok() : error("not selected");
    }

    QString rowMenu(const QString& name, const QString& item)
    {
        const QModelIndex index = row(name);
        if (!index.isValid())
            return error("not listed");
        list()->scrollTo(index);
        auto picked = std::make_shared<bool>(false);
        // The menu runs its own loop: pick the item once it is up.
        QTimer timer;
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [picked, item] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            for (QAction* action : menu->actions()) {
                if (action->text() == item && action->isEnabled()) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    *picked = true;
                    return;
                }
            }
            menu->close();
        });
        timer.start();
        // As the menu key asks for it; a mouse's request would go through the viewport.
        const QPoint at = list()->visualRect(index).center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list(), &event);
        return *picked ? ok() : error("no enabled item " + item);
    }

    QString click(const QString& text)
    {
        for (QAbstractButton* button : window().findChildren<QAbstractButton*>()) {
            if (button->text() == text && button->isVisible()) {
                if (!button->isEnabled())
                    return error("disabled");
                QTest::mouseClick(button, Qt::LeftButton);
                return ok();
            }
        }
        return error("no button " + text);
    }

    QAction* menuItem(const QString& title)
    {
        for (QAction* top : window().menuBar()->actions()) {
            for (QAction* action : top->menu()->actions()) {
                if (action->text() == title)
                    return action;
            }
        }
        return nullptr;
    }

    QString menuEnabled(const QString& title)
    {
        QAction* item = menuItem(title);
        return item ? ok(item->isEnabled() ? QStringLiteral("yes") : QStringLiteral("no")) : error("no item " + title);
    }

    QString chooseMenuItem(const QString& title)
    {
        QAction* item = menuItem(title);
        if (!item || !item->isEnabled())
            return error("no enabled item " + title);
        item->trigger();
        return ok();
    }

    QString dialogTitle()
    {
        const auto labels = dialog()->findChildren<QLabel*>();
        return labels.isEmpty() ? dialog()->windowTitle() : labels.first()->text();
    }

    QString answerDialog(const QString& text)
    {
        if (!waitFor([&] { return dialog() != nullptr; }, 10))
            return error("no dialog");
        for (QAbstractButton* button : dialog()->findChildren<QAbstractButton*>()) {
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return ok();
            }
        }
        return error("no button " + text);
    }

    QString choose(const QString& path)
    {
        if (!waitFor([&] { return qobject_cast<QFileDialog*>(dialog()) != nullptr; }, 10))
            return error("no file panel");
        auto* panel = qobject_cast<QFileDialog*>(dialog());
        // A folder panel chooses the folder it shows; a file panel the file named in its field.
        if (panel->fileMode() == QFileDialog::Directory) {
            panel->setDirectory(path);
        } else {
            panel->setDirectory(QFileInfo(path).absolutePath());
            panel->selectFile(path);
        }
        auto* buttons = panel->findChild<QDialogButtonBox*>();
        for (QAbstractButton* button : buttons ? buttons->buttons() : QList<QAbstractButton*>()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                QTest::mouseClick(button, Qt::LeftButton);
                return ok();
            }
        }
        return error("no button to accept the panel");
    }

    QString shot(const QString& file)
    {
        QApplication::processEvents();
        QTest::qWait(100);
        return window().grab().save(file) ? ok() : error("cannot write " + file);
    }

    QString shotOf(const QString& file, const QString& title)
    {
        QWidget* shown = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            const bool wanted = title.isEmpty() ? qobject_cast<Sheet*>(top) != nullptr : top->windowTitle() == title;
            if (wanted && top->isVisible())
                shown = top;
        }
        if (!shown)
            return error("nothing shown titled " + title);
        QApplication::processEvents();
        QTest::qWait(100);
        return shown->grab().save(file) ? ok() : error("cannot write " + file);
    }

    QString waitListed(const QString& name, bool listed)
    {
        return waitFor([&] { return row(name).isValid() == listed; }, 20) ? ok()
               : listed                                                   ? error("not listed")
                                                                          : error("still listed");
    }

    QString themes()
    {
        QStringList ids;
        for (const Theme& theme : ThemeStore::shared().themes())
            ids.append(theme.id);
        return ok(ids.join(u' '));
    }

    QString key(const QString& sequence)
    {
        QTest::keySequence(&window(), QKeySequence(sequence));
        return ok();
    }

    QString waitForDialog(const QString& seconds)
    {
        return waitFor([&] { return dialog() != nullptr; }, seconds.isEmpty() ? 10 : seconds.toInt())
                   ? ok(dialogTitle())
                   : error("no dialog");
    }

    QString dialogMessage()
    {
        const auto labels = dialog() ? dialog()->findChildren<QLabel*>() : QList<QLabel*>();
        return labels.size() > 1 ? ok(labels[1]->text().replace(u'\n', u' ')) : error("no message");
    }

    // The texts of the sheet in front, one after another; what the user reads there.
    QString sheetText()
    {
        const auto sheets = window().findChildren<Sheet*>();
        const auto shown =
            std::find_if(sheets.cbegin(), sheets.cend(), [](Sheet* sheet) { return sheet->isVisible(); });
        if (shown == sheets.cend())
            return error("no sheet");
        QStringList texts;
        for (QLabel* label : (*shown)->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty())
                texts.append(label->text());
        }
        return ok(texts.join(u' '));
    }

    template <typename SheetType>
    SheetType* shownSheet()
    {
        SheetType* found = nullptr;
        waitFor(
            [&] {
                found = window().findChild<SheetType*>();
                return found && found->isVisible();
            },
            10);
        return found && found->isVisible() ? found : nullptr;
    }

    static QString press(QPushButton* button)
    {
        if (!button->isEnabled())
            return error("cannot save: the button is disabled");
        QTest::mouseClick(button, Qt::LeftButton);
        return ok();
    }

    QString newSite(const QString& name, const QString& path)
    {
        CommandBus::shared().post(Command::addDomain);
        auto* sheet = shownSheet<NewSiteSheet>();
        if (!sheet || !waitFor([sheet] { return sheet->ready(); }, 20))
            return error("no New Site form");
        sheet->fields()->set({}, {}, path, false);
        sheet->fields()->nameField()->clear();
        QTest::keyClicks(sheet->fields()->nameField(), name);
        return press(sheet->addButton());
    }

    QString editAliases(const QString& aliases)
    {
        const QString opened = chooseMenuItem(QStringLiteral("Edit Site…"));
        auto* sheet = shownSheet<EditSiteSheet>();
        if (!sheet)
            return opened == "ok" ? error("no edit sheet") : opened;
        QLineEdit* field = sheet->fields()->aliasField();
        field->clear();
        QTest::keyClicks(field, aliases);
        return press(sheet->saveButton());
    }

    QString ssl(const QString& state)
    {
        auto* pane = window().findChild<SiteDetailPane*>();
        if (!pane || !pane->isVisible())
            return error("no site detail");
        QCheckBox* toggle = pane->sslSwitch();
        if (toggle->isChecked() == (state == u"on"))
            return ok("already");
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(toggle->width() / 2, toggle->height() / 2));
        return toggle->isChecked() == (state == u"on") ? ok() : error("the switch did not move");
    }

    QString detailMenu(const QString& title)
    {
        auto* pane = window().findChild<SiteDetailPane*>();
        if (!pane || !pane->isVisible() || !pane->moreMenu())
            return error("no site detail");
        QAction* action = enabledItem(*pane->moreMenu(), title);
        if (!action)
            return error("no enabled item " + title);
        action->trigger();
        return ok();
    }

    // The enabled item with this title in the menu or one of its submenus.
    static QAction* enabledItem(const QMenu& menu, const QString& title)
    {
        for (QAction* action : menu.actions()) {
            if (action->menu() && action->isEnabled()) {
                if (QAction* inner = enabledItem(*action->menu(), title))
                    return inner;
            } else if (action->text() == title && action->isEnabled())
                return action;
        }
        return nullptr;
    }

    QString sheetEscape()
    {
        auto* sheet = shownSheet<Sheet>();
        if (!sheet)
            return error("no sheet");
        QTest::keyClick(sheet, Qt::Key_Escape);
        return ok();
    }

    QString offload(const QString& name)
    {
        for (const Domain& site : window().domains()) {
            if (site.name == name) {
                window().drives().offload(site, OffloadMode::external);
                return ok();
            }
        }
        return error("not listed");
    }

    QString idle()
    {
        return waitFor([&] { return !m_app.saves().isBusy() && !BusyTracker::shared().isBusy(); }, 60)
                   ? ok()
                   : error("still busy");
    }

    QString close()
    {
        window().close();
        return ok(window().isVisible() ? QStringLiteral("waiting") : QStringLiteral("closed"));
    }

    AppWindows& m_app;
    const QHash<QString, std::function<QString(const QString&)>> m_commands{
        {"wait-listed", [this](const QString& a) { return waitListed(a, true); }},
        {"wait-unlisted", [this](const QString& a) { return waitListed(a, false); }},
        {"section", [this](const QString& a) { return section(a); }},
        {"select", [this](const QString& a) { return select(a); }},
        {"row-menu", [this](const QString& a) { return rowMenu(a.section(u' ', 0, 0), a.section(u' ', 1)); }},
        {"click", [this](const QString& a) { return click(a); }},
        {"menu-enabled", [this](const QString& a) { return menuEnabled(a); }},
        {"menu", [this](const QString& a) { return chooseMenuItem(a); }},
        {"themes", [this](const QString&) { return themes(); }},
        {"key", [this](const QString& a) { return key(a); }},
        {"dialog", [this](const QString& a) { return waitForDialog(a); }},
        {"dialog-message", [this](const QString&) { return dialogMessage(); }},
        {"answer", [this](const QString& a) { return answerDialog(a); }},
        {"choose", [this](const QString& a) { return choose(a); }},
        {"new-site", [this](const QString& a) { return newSite(a.section(u' ', 0, 0), a.section(u' ', 1)); }},
        {"edit-aliases", [this](const QString& a) { return editAliases(a); }},
        {"ssl", [this](const QString& a) { return ssl(a); }},
        {"detail-menu", [this](const QString& a) { return detailMenu(a); }},
        {"sheet-escape", [this](const QString&) { return sheetEscape(); }},
        {"sheet-text", [this](const QString&) { return sheetText(); }},
        {"offload", [this](const QString& a) { return offload(a); }},
        {"idle", [this](const QString&) { return idle(); }},
        {"theme",
         [](const QString& a) {
             ThemeStore::shared().setSelectedID(a);
             return ok();
         }},
        {"scale",
         [](const QString& a) {
             TextScaleStore::shared().setScale(a.toDouble());
             return ok();
         }},
        {"shot", [this](const QString& a) { return shot(a); }},
        {"shot-of", [this](const QString& a) { return shotOf(a.section(u' ', 0, 0), a.section(u' ', 1)); }},
        {"close", [this](const QString&) { return close(); }},
    };
};

} // namespace

int main(int argc, char** argv)
{
    answers();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vintora"));
    auto* windows = new AppWindows;
    windows->start();
    Driver driver(*windows);
    QObject::connect(&app, &QApplication::aboutToQuit, [] { answer(QStringLiteral("quit")); });

    // Lines are read on a thread of their own and run on the main thread, one at a time.
    std::thread reader([&app, &driver] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line).trimmed();
            if (text.isEmpty())
                continue;
            QMetaObject::invokeMethod(
                &app, [&driver, text] { answer(driver.run(text.section(u' ', 0, 0), text.section(u' ', 1))); },
                Qt::BlockingQueuedConnection);
        }
        // A script that ends, also one whose check failed, leaves no app behind.
        QMetaObject::invokeMethod(&app, &QApplication::quit);
    });
    reader.detach();
    const int status = QApplication::exec();
    delete windows;
    return status;
}
