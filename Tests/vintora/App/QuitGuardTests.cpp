#include "vintora/App/QuitGuard.h"

#include "Kit/EventLoop.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Models/SiteSaves.h"

#include <QThread>
#include <QWidget>

#include <gmock/gmock.h>

#include <atomic>

namespace {

// A save that lasts until it is let go.
class HeldFiles : public SiteFiles {
public:
    QList<Domain> read() override { return {}; }
    void save(const QList<Domain>&, const SaveOptions&) override
    {
        while (held)
            QThread::yieldCurrentThread();
    }

    std::atomic<bool> held = true;
};

} // namespace

TEST(QuitGuard, EveryCloseWaitsForTheRunningSaveAndTheAppQuitsWhenItEnds)
{
    HeldFiles files;
    SiteSaves saves(files);
    QWidget window;
    int quits = 0;
    new QuitGuard(window, saves, [&] { ++quits; });
    window.show();

    std::optional<SaveOutcome> outcome;
    const auto saving = keepTaskResult(saves.save({}), &outcome);
    ASSERT_TRUE(saves.isBusy());
    EXPECT_FALSE(window.close());
    // A repeated Ctrl+Q or the close box waits as well.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(quits, 0);

    files.held = false;
    EXPECT_TRUE(processEventsUntil([&] { return quits == 1; }));
    EXPECT_TRUE(outcome);
    EXPECT_TRUE(window.close());
}
