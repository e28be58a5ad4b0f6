// The commands of the new-site form and the edit sheet, clicked and typed into as the user would:
//
//   form new|edit                            opens the New Site form, or the edit sheet of the selected site
//   form-type FIELD [TEXT]                   replaces what the form's field FIELD holds (Domain, Server Alias, or the
//                                            newest override's key or value) by TEXT, typed
//   form-pick CHOICE ITEM                    picks ITEM from the form's list CHOICE (PHP, Server, Starter, PHP version)
//   form-press TITLE                         clicks the form's button TITLE, such as Advanced, Add Override, Enable SSL
//   form-folder PATH                         picks PATH as the form's folder through its Choose… panel
//   form-message                             the message the form shows, under its fields or in its footer
//   form-can-save                            whether Add Host or Save Changes can be clicked: yes or no
//   form-save                                clicks Add Host or Save Changes
#include "Driver.h"
#include "vintora/Forms/SiteFields.h"
#include "vintora/Forms/SiteSheets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The form on screen, with what the commands read of it.
struct Form {
    QWidget* sheet = nullptr;
    QPushButton* save = nullptr;
    std::function<QString()> message;
};

std::optional<Form> frontForm(const Driver& driver)
{
    for (auto* sheet : driver.window().findChildren<NewSiteSheet*>())
        if (sheet->isVisible())
            return Form{sheet, sheet->addButton(), [sheet] { return sheet->problem(); }};
    for (auto* sheet : driver.window().findChildren<EditSiteSheet*>())
        if (sheet->isVisible())
            return Form{sheet, sheet->saveButton(), [sheet] { return sheet->fields()->problem(); }};
    return std::nullopt;
}

// The form's control named `name` that the user sees; of several, such as the override rows, the newest.
template <typename Control>
Control* shownControl(const Form& form, const QString& name)
{
    Control* found = nullptr;
    for (Control* control : form.sheet->findChildren<Control*>())
        if (control->isVisible() && control->accessibleName() == name)
            found = control;
    return found;
}

QString openForm(const Driver& driver, const QString& which)
{
    if (which == "new")
        return driver.openNewSiteForm() ? Driver::ok() : Driver::error("no New Site form");
    const QString opened = driver.chooseMenuItem(QStringLiteral("Edit Site…"));
    if (opened != "ok")
        return opened;
    return driver.shownSheet<EditSiteSheet>() ? Driver::ok() : Driver::error("no edit sheet");
}

QString typeInto(const Driver& driver, const QString& argument)
{
    const auto form = frontForm(driver);
    if (!form)
        return Driver::error("no form");
    // Field names have spaces; the text is what follows the name.
    for (const QString& name : QStringList{"Server Alias", "Domain", "key", "value"}) {
        if (argument != name && !argument.startsWith(name + u' '))
            continue;
        auto* field = shownControl<QLineEdit>(*form, name);
        if (!field)
            return Driver::error("no field " + name);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, argument.mid(name.size() + 1));
        return Driver::ok();
    }
    return Driver::error("no field in " + argument);
}

QString pick(const Driver& driver, const QString& argument)
{
    const auto form = frontForm(driver);
    if (!form)
        return Driver::error("no form");
    for (const QString& name : QStringList{"PHP version", "PHP", "Server", "Starter"}) {
        if (!argument.startsWith(name + u' '))
            continue;
        auto* list = shownControl<QComboBox>(*form, name);
        const QString item = argument.mid(name.size() + 1);
        const int index = list ? list->findText(item) : -1;
        if (index < 0)
            return Driver::error("no item " + item + " in " + name);
        list->showPopup();
        QAbstractItemView* view = list->view();
        const QModelIndex entry = view->model()->index(index, list->modelColumn(), view->rootIndex());
        if (!(entry.flags() & Qt::ItemIsEnabled))
            return Driver::error(item + " cannot be chosen");
        view->scrollTo(entry);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
        return waitFor([list, index] { return list->currentIndex() == index && !list->view()->isVisible(); }, 5)
                   ? Driver::ok()
                   : Driver::error("the pick of " + item + " did not take");
    }
    return Driver::error("no list in " + argument);
}

QString pressButton(const Driver& driver, const QString& title)
{
    const auto form = frontForm(driver);
    if (!form)
        return Driver::error("no form");
    for (QAbstractButton* button : form->sheet->findChildren<QAbstractButton*>()) {
        // A disclosure's title follows its arrow.
        QString text = button->text();
        if (text.startsWith(u"▸ ") || text.startsWith(u"▾ "))
            text = text.mid(2);
        if (button->isVisible() && text == title) {
            if (!button->isEnabled())
                return Driver::error(title + " is disabled");
            QTest::mouseClick(button, Qt::LeftButton);
            return Driver::ok();
        }
    }
    return Driver::error("no button " + title);
}

QString chooseFolder(const Driver& driver, const QString& path)
{
    const QString opened = pressButton(driver, QStringLiteral("Choose…"));
    if (opened != "ok")
        return opened;
    QFileDialog* panel = nullptr;
    const auto form = frontForm(driver);
    const auto shown = [&] {
        for (auto* each : form->sheet->findChildren<QFileDialog*>())
            if (each->isVisible())
                panel = each;
        return panel != nullptr;
    };
    return waitFor(shown, 10) ? Driver::choose(*panel, path) : Driver::error("no folder panel");
}

QString message(const Driver& driver)
{
    const auto form = frontForm(driver);
    return form ? Driver::ok(form->message()) : Driver::error("no form");
}

QString canSave(const Driver& driver)
{
    const auto form = frontForm(driver);
    if (!form)
        return Driver::error("no form");
    return Driver::ok(form->save->isEnabled() ? "yes" : "no");
}

QString save(const Driver& driver)
{
    const auto form = frontForm(driver);
    return form ? Driver::press(form->save) : Driver::error("no form");
}

} // namespace

void addFormCommands(Driver& driver)
{
    const Driver* d = &driver;
    driver.add("form", [d](const QString& which) { return openForm(*d, which); });
    driver.add("form-type", [d](const QString& a) { return typeInto(*d, a); });
    driver.add("form-pick", [d](const QString& a) { return pick(*d, a); });
    driver.add("form-press", [d](const QString& title) { return pressButton(*d, title); });
    driver.add("form-folder", [d](const QString& path) { return chooseFolder(*d, path); });
    driver.add("form-message", [d](const QString&) { return message(*d); });
    driver.add("form-can-save", [d](const QString&) { return canSave(*d); });
    driver.add("form-save", [d](const QString&) { return save(*d); });
}
