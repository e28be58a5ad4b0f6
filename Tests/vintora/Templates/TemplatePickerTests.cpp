/*
 * Exercises the choice of a starter template at two levels: a state object that turns choices into
 * TemplateOptions, and the widget over it, driven by clicks and keys. Both take the same two-entry
 * catalogue. Options equal to TemplateOptions{} mean that nothing departs from the template, so
 * several checks change a setting and then see whether it falls back to that value.
 */
#include "vintora/Templates/TemplatePicker.h"

#include "vintora/Templates/TemplatePickerState.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include <gmock/gmock.h>

using testing::ElementsAre;
using Mode = SiteEnvironment::Mode;
using Server = SiteEnvironment::Server;

namespace {

SiteTemplate make(const QString& id, const QString& php, bool database = false, QMap<QString, QString> ini = {})
{
    SiteTemplate siteTemplate;
    siteTemplate.id = id;
    siteTemplate.title = id.toUpper();
    siteTemplate.summary = "About " + id;
    siteTemplate.defaultPHP = php;
    siteTemplate.needsDatabase = database;
    siteTemplate.iniOverrides = std::move(ini);
    return siteTemplate;
}

// The order counts: the list puts None at 0, so the widget tests reach wordpress at 1 and
// static-html at 2.
const QList<SiteTemplate> catalogue{
    make("wordpress", "8.3", true, {{"upload_max_filesize", "64M"}, {"memory_limit", "256M"}}),
    make("static-html", "", true)};

// The control of `picker` that the user finds by this name; those on their way out are gone first.
template <typename Control>
Control* named(const TemplatePicker& picker, const QString& name)
{
    // deleteLater leaves an object among its parent's children until its DeferredDelete event is
    // handled, so a removed row could still be found. A null receiver delivers these events for
    // every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (Control* control : picker.findChildren<Control*>())
        if (control->accessibleName() == name)
            return control;
    return nullptr;
}

} // namespace

TEST(TemplatePickerState, ChoosingATemplateStartsFromItsDefaults)
{
    TemplatePickerState state(catalogue);
    EXPECT_EQ(state.summary(), "Just add the folder as a site.");
    state.choose("wordpress");
    EXPECT_EQ(state.phpChoice(), "8.3");
    state.setPHPChoice("8.4");
    state.setServer(Server::nginx);
    state.setShowPro(true);
    EXPECT_EQ(state.options().mode, Mode::pro);

    // Switching drops the 8.4, nginx and showPro set above in one go; nothing is carried over to
    // the next template.
    state.choose("static-html");
    EXPECT_EQ(state.options(), TemplateOptions{});
    EXPECT_FALSE(state.showPro());
    state.choose("");
    EXPECT_FALSE(state.selection());
    EXPECT_EQ(state.options(), TemplateOptions{});
    EXPECT_EQ(state.templateDefaults(), std::nullopt);

    state.choose("wordpress");
    // A QMap iterates in key order, so memory_limit comes first although the catalogue writes
    // upload_max_filesize first.
    EXPECT_EQ(state.templateDefaults(), "Template defaults: memory_limit=256M, upload_max_filesize=64M");
}

TEST(TemplatePickerState, MakesTheOptionsFromWhatWasChanged)
{
    TemplatePickerState state(catalogue);
    state.choose("wordpress");
    state.setPHPChoice("8.4");
    EXPECT_EQ(state.options().phpVersion, "8.4");
    EXPECT_EQ(state.options().mode, Mode::pro);
    // 8.3 is the template's own version, so picking it again counts as no change and the mode
    // falls back as well.
    state.setPHPChoice("8.3");
    EXPECT_EQ(state.options(), TemplateOptions{});

    // Keys and values are trimmed, a row with a blank key is dropped, and of two rows with one key
    // the later wins: 1000 gives way to 3000. memory_limit stays although the template already
    // sets 256M.
    state.setIniRows(
        {{"  memory_limit ", " 256M\t"}, {" \t", "ignored"}, {"max_input_vars", "1000"}, {"max_input_vars", "3000"}});
    EXPECT_EQ(state.options().iniOverrides,
              (QMap<QString, QString>{{"memory_limit", "256M"}, {"max_input_vars", "3000"}}));
    state.setIniRows({});
    state.setDatabaseName("   ");
    EXPECT_FALSE(state.options().databaseName);
    state.setDatabaseName(" shop_db ");
    EXPECT_EQ(state.options().databaseName, "shop_db");
    // With the name cleared here and the rows cleared above, nginx is the one change left, so the
    // server alone must be enough for pro mode.
    state.setDatabaseName("");
    state.setServer(Server::nginx);
    EXPECT_EQ(state.options().mode, Mode::pro);

    // static-html has no PHP version, so a server or PHP choice made for it stays out of the
    // options.
    state.choose("static-html");
    state.setServer(Server::nginx);
    state.setPHPChoice("8.4");
    EXPECT_EQ(state.options().server, Server::apache);
    EXPECT_FALSE(state.options().phpVersion);
    EXPECT_EQ(state.options().mode, Mode::easy);
}

TEST(TemplatePicker, TemplatesThatNeedPHPCannotBeChosenWithoutPHPFPM)
{
    EXPECT_THAT(starterEntries(catalogue, false),
                ElementsAre(StarterEntry{"", "None", true},
                            StarterEntry{"wordpress", "WORDPRESS (needs Homebrew Apache)", false},
                            StarterEntry{"static-html", "STATIC-HTML", true}));
    bool fpm = false;
    // The lambda reads fpm by reference, which is how the flip below reaches a picker that is
    // already built.
    TemplatePicker picker([&] { return fpm; }, catalogue, {{"8.3", "php@8.3"}});
    auto* starter = picker.findChild<QComboBox*>();
    auto* entries = qobject_cast<QStandardItemModel*>(starter->model());
    ASSERT_TRUE(entries);
    EXPECT_FALSE(entries->item(1)->isEnabled());
    EXPECT_TRUE(entries->item(2)->isEnabled());

    // A preset chosen in Settings while the form is open shows the next time the list opens.
    fpm = true;
    picker.show();
    starter->showPopup();
    EXPECT_TRUE(entries->item(1)->isEnabled());
    EXPECT_EQ(entries->item(1)->text(), "WORDPRESS");
    EXPECT_EQ(entries->rowCount(), 3);
    starter->hidePopup();
}

TEST(TemplatePicker, TheOverridesAndServerItShowsMakeTheOptionsUntilAnotherTemplateIsChosen)
{
    TemplatePicker picker([] { return true; }, catalogue, {{"8.3", "php@8.3"}},
                          {.nginxProblems = [] { return QStringList(); }});
    auto* starter = named<QComboBox>(picker, "Starter");
    // setCurrentIndex does not emit activated, which Qt sends for a user's choice, so the signal
    // is sent by hand.
    const auto choose = [&](QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    };
    choose(starter, 1);
    QTest::mouseClick(named<QPushButton>(picker, "Add Override"), Qt::LeftButton);
    QTest::keyClicks(named<QLineEdit>(picker, "key"), " memory_limit ");
    QTest::keyClicks(named<QLineEdit>(picker, "value"), "256M");
    choose(named<QComboBox>(picker, "Server"), 1);
    EXPECT_EQ(picker.options().iniOverrides, (QMap<QString, QString>{{"memory_limit", "256M"}}));
    EXPECT_EQ(picker.options().server, Server::nginx);
    EXPECT_EQ(picker.options().mode, Mode::pro);

    choose(starter, 2);
    choose(starter, 1);
    EXPECT_EQ(picker.options(), TemplateOptions{});
    EXPECT_EQ(named<QComboBox>(picker, "Server")->currentIndex(), 0);
    EXPECT_EQ(named<QLineEdit>(picker, "key"), nullptr) << "the override rows are gone";
}
