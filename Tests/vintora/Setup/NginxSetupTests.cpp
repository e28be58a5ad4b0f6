#include "Kit/EventLoop.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Kit/Finding.h"
#include "vintora/Setup/NginxSetupSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QSemaphore>

#include <gmock/gmock.h>

namespace {

QStringList visibleTexts(QWidget& sheet)
{
    QStringList texts;
    for (QLabel* label : sheet.findChildren<QLabel*>())
        if (label->isVisibleTo(&sheet) && !label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

} // namespace

TEST(NginxSetupSheet, AFailureOffersSetUpAgainAndASecondRunStartsFromAnEmptyLog)
{
    QWidget window;
    int finished = 0;
    bool fail = true;
    NginxSetupSheet sheet([&] { ++finished; }, &window,
                          [&](const auto& progress) {
                              progress("Installing nginx");
                              if (fail)
                                  throw Error("brew install nginx failed");
                              progress("Enabling Apache's proxy modules");
                          });
    sheet.open();
    shownButton(sheet, "Set Up")->click();
    ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }));
    processEventsUntil([] { return false; }, 20);
    EXPECT_TRUE(visibleTexts(sheet).contains("Installing nginx"));
    EXPECT_TRUE(visibleTexts(sheet).contains("brew install nginx failed"));
    ASSERT_TRUE(shownButton(sheet, "Cancel"));

    fail = false;
    shownButton(sheet, "Set Up")->click();
    ASSERT_TRUE(processEventsUntil([&] { return finished == 2; }));
    processEventsUntil([] { return false; }, 20);
    const auto texts = visibleTexts(sheet);
    EXPECT_EQ(texts.count("Installing nginx"), 1);
    EXPECT_FALSE(texts.contains("brew install nginx failed"));
    EXPECT_TRUE(texts.contains("nginx is ready."));
    EXPECT_TRUE(shownButton(sheet, "Done"));
    EXPECT_FALSE(shownButton(sheet, "Set Up"));
}

TEST(NginxSetupSheet, ClosingMidRunStillReportsTheEnd)
{
    QSemaphore hold;
    int finished = 0;
    {
        QWidget window;
        auto* sheet = new NginxSetupSheet([&] { ++finished; }, &window, [&](const auto&) { hold.acquire(); });
        sheet->open();
        shownButton(*sheet, "Set Up")->click();
        sheet->reject();
        EXPECT_FALSE(sheet->isVisible());
    }
    hold.release();
    ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }));
}
