#include "vintora/Forms/PHPSiteSection.h"

#include <QComboBox>
#include <QToolButton>

#include <gmock/gmock.h>

namespace {

PHPSectionServices services()
{
    return {.supportsFPM = [] { return true; },
            .catalog = [] { return QList<PHPVersion>{{"8.2", "php@8.2"}, {"8.3", "php@8.3"}}; },
            .isInstalled = [](const QString&) { return true; },
            .apacheLacksPHP = [] { return false; },
            .server = {.nginxProblems = [] { return QStringList(); }}};
}

bool offersAdvanced(const PHPSiteSection& section)
{
    for (const QToolButton* button : section.findChildren<QToolButton*>())
        if (button->text().contains(u"Advanced"))
            return !button->isHidden();
    return false;
}

} // namespace

TEST(PHPSiteSection, ThePickerNamesTheDraftsVersionAndNoOtherOne)
{
    struct Case {
        const char* name;
        QString version;
        QString shown;
        bool advanced;
    };
    for (const auto& [name, version, shown, advanced] : {
             Case{"no version", "", "Apache module (current)", false},
             Case{"a listed version", "8.3", "PHP 8.3", true},
             Case{"a version the catalog no longer lists", "7.4", "", true},
         }) {
        SCOPED_TRACE(name);
        PHPDraft draft;
        draft.version = version;
        PHPSiteSection section(draft, services());
        EXPECT_EQ(section.findChild<QComboBox*>()->currentText(), shown);
        EXPECT_EQ(section.draft().version, version);
        EXPECT_EQ(offersAdvanced(section), advanced);
    }
}
