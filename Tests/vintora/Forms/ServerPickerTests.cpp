#include "vintora/Forms/ServerPicker.h"

#include "Kit/EventLoop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>

#include <gmock/gmock.h>

namespace {

using Server = SiteEnvironment::Server;

const QString notInstalled = QStringLiteral(
    "nginx is not installed. Run `vnta nginx install` or choose Set up nginx in the site's PHP options.");

// A Mac whose nginx problems are `problems`, with a setup that keeps its `finished` for the test to call.
struct Mac {
    QStringList problems;
    int checks = 0;
    std::function<void()> finishSetup;

    // A picker that is gone may leave its check running on the pool: it still calls this Mac.
    ~Mac() { QThreadPool::globalInstance()->waitForDone(); }

    ServerPickerServices services()
    {
        return {.nginxProblems =
                    [this] {
                        ++checks;
                        return problems;
                    },
                .openNginxSetup = [this](QWidget*, std::function<void()> finished) { finishSetup = finished; }};
    }
};

bool shown(const ServerPicker& picker, const QWidget* part)
{
    return part->isVisibleTo(&picker);
}

QLabel* labelWith(const ServerPicker& picker, const QString& start)
{
    for (QLabel* label : picker.findChildren<QLabel*>())
        if (label->text().startsWith(start))
            return label;
    return nullptr;
}

} // namespace

TEST(ServerPicker, ApacheShowsOnlyThePickerAndNginxItsNoteWithTheToggleWhereOffered)
{
    Mac mac{.problems = {notInstalled}};
    ServerPicker apache(Server::apache, false, true, mac.services());
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(mac.checks, 0) << "Apache needs no nginx check";
    EXPECT_FALSE(shown(apache, apache.findChild<QCheckBox*>()));
    EXPECT_FALSE(shown(apache, labelWith(apache, "nginx does not read")));
    EXPECT_FALSE(shown(apache, apache.setUpButton()));

    struct Case {
        bool showFrontController;
    };
    for (const auto& [showFrontController] : {Case{true}, Case{false}}) {
        SCOPED_TRACE(showFrontController);
        ServerPicker nginx(Server::nginx, true, showFrontController, mac.services());
        EXPECT_EQ(shown(nginx, nginx.findChild<QCheckBox*>()), showFrontController);
        EXPECT_TRUE(shown(nginx, labelWith(nginx, "nginx does not read")));
    }
    // The checks that the nginx pickers started read `mac`, which must outlive them.
    QThreadPool::globalInstance()->waitForDone();
}

TEST(ServerPicker, ChoosingNginxChecksItAndTheSetupEndingChecksAgain)
{
    Mac mac{.problems = {notInstalled}};
    ServerPicker picker(Server::apache, false, true, mac.services());
    int changes = 0;
    QObject::connect(&picker, &ServerPicker::changed, [&] { ++changes; });
    auto* choice = picker.findChild<QComboBox*>();
    choice->setCurrentIndex(1);
    emit choice->activated(1);
    EXPECT_EQ(picker.server(), Server::nginx);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(processEventsUntil([&] { return picker.problems().has_value(); }));
    EXPECT_EQ(*picker.problems(), QStringList{notInstalled});
    EXPECT_TRUE(shown(picker, labelWith(picker, "nginx is not installed")));
    EXPECT_TRUE(shown(picker, picker.setUpButton()));

    picker.setUpButton()->click();
    ASSERT_TRUE(mac.finishSetup);
    mac.problems.clear();
    mac.finishSetup();
    ASSERT_TRUE(processEventsUntil([&] { return picker.problems() && picker.problems()->isEmpty(); }));
    EXPECT_EQ(mac.checks, 2);
    EXPECT_FALSE(shown(picker, picker.setUpButton()));
}
