#include "Kit/EventLoop.h"
#include "Kit/TemporaryFolder.h"
#include "vintora/Controls/AdaptiveButtonRow.h"
#include "vintora/Controls/Badge.h"
#include "vintora/Controls/ElidingLabel.h"
#include "vintora/Controls/Sheet.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Kit/Finding.h"

#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

namespace {

QStringList buttonTexts(QWidget* dialog)
{
    QStringList texts;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>())
        texts.append(button->text());
    return texts;
}

QCoro::Task<> record(Dialogs* dialogs, Alert alert, QList<int>* answers)
{
    answers->append(co_await dialogs->ask(std::move(alert)));
}

const Alert deleteQuestion{.title = "Delete shop.test?",
                           .message = "Files in /Users/alice/<b>shop</b> are not deleted.",
                           .buttons = {{"Delete Site and Disable Vhost", Alert::Button::Role::destructive},
                                       {"Cancel", Alert::Button::Role::cancel}}};

} // namespace

TEST(WindowDialogs, ShowsOneQuestionAtATimeInTheOrderAsked)
{
    QWidget window;
    window.show();
    WindowDialogs dialogs(&window);
    QList<int> answers;
    record(&dialogs, deleteQuestion, &answers);
    record(&dialogs, Alert{.title = "Action Failed", .message = "second"}, &answers);

    ASSERT_TRUE(processEventsUntil([&] { return dialogs.current() != nullptr; }));
    // Held weakly: the next question may take the memory of this one once it is gone.
    const QPointer<QWidget> first = dialogs.current();
    // The order of the buttons is ours, not the style's.
    EXPECT_EQ(buttonTexts(first), QStringList({"Delete Site and Disable Vhost", "Cancel"}));
    EXPECT_FALSE(buttonTitled(*first, "Delete Site and Disable Vhost")->isDefault()) << "Return must not delete";
    QTest::mouseClick(buttonTitled(*first, "Cancel"), Qt::LeftButton);

    ASSERT_TRUE(processEventsUntil([&] { return dialogs.current() && dialogs.current() != first; }));
    EXPECT_EQ(answers, QList<int>{1});
    QTest::keyClick(dialogs.current(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (QList<int>{1, 0}));
}

TEST(WindowDialogs, ASavePanelAddsTheSuffixOfItsFilterToATypedName)
{
    const TemporaryFolder folder;
    QWidget window;
    window.show();
    WindowDialogs dialogs(&window);
    std::optional<std::optional<QString>> chosen;
    const auto choosing = keepTaskResult(
        dialogs.choose(
            {.pick = Panel::Pick::saveFile, .filters = {"JSON (*.json)"}, .suggestedName = folder.file("mybackup")}),
        &chosen);
    ASSERT_TRUE(processEventsUntil([&] { return dialogs.current() != nullptr; }));
    // As the Save button does, through the panel's own handling of what was typed.
    static_cast<QDialog*>(qobject_cast<QFileDialog*>(dialogs.current()))->accept();
    ASSERT_TRUE(processEventsUntil([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, folder.file("mybackup.json"));
}

TEST(WindowDialogs, EscapeCountsAsTheCancelButtonAndTextStaysPlain)
{
    QWidget window;
    window.show();
    WindowDialogs dialogs(&window);
    QList<int> answers;
    record(&dialogs, deleteQuestion, &answers);
    ASSERT_TRUE(processEventsUntil([&] { return dialogs.current() != nullptr; }));
    for (const QLabel* label : dialogs.current()->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    QTest::keyClick(dialogs.current(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers.first(), 1);
}

TEST(WindowDialogs, ReturnPressesTheFirstButtonAlsoWhenADismissalCountsAsIt)
{
    QWidget window;
    window.show();
    WindowDialogs dialogs(&window);
    QList<int> answers;
    record(&dialogs,
           Alert{.title = "Folder path has spaces.",
                 .buttons = {{"Choose Again", Alert::Button::Role::cancel}, {"Continue Anyway"}}},
           &answers);
    record(&dialogs, Alert{.title = "Action Failed"}, &answers);
    ASSERT_TRUE(processEventsUntil([&] { return dialogs.current() != nullptr; }));
    QTest::keyClick(dialogs.current(), Qt::Key_Return);
    // The second dialog may take the first one's address once that is freed: count the answers instead.
    ASSERT_TRUE(processEventsUntil([&] { return answers.size() == 1 && dialogs.current() != nullptr; }));
    QTest::keyClick(dialogs.current(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (QList<int>{0, 0}));
}

TEST(Sheet, ASheetThatMayNotBeDismissedIgnoresEscapeUntilItsOwnerClosesIt)
{
    QWidget window;
    window.show();
    Sheet sheet(&window, false);
    sheet.open();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    sheet.close();
    EXPECT_TRUE(sheet.isVisible());
    sheet.finish();
    EXPECT_FALSE(sheet.isVisible());
}

TEST(AdaptiveButtonRow, DropsSecondaryTitlesFirstThenAllAndStopsAtIcons)
{
    QWidget pane;
    auto& row = *new AdaptiveButtonRow(&pane);
    pane.show();
    const auto button = [](const QString& text) {
        auto* b = new QToolButton;
        b->setText(text);
        b->setIcon(QIcon(QPixmap(16, 16)));
        return b;
    };
    QToolButton* primary = button("Open in Browser");
    QToolButton* logs = button("Error Log");
    QToolButton* finder = button("Reveal in Finder");
    row.addButton(primary);
    row.addButton(logs, true);
    row.addButton(finder, true);

    row.resize(row.sizeHint().width() + 10, 30);
    EXPECT_EQ(row.compaction(), AdaptiveButtonRow::full);
    row.resize(row.sizeHint().width() - 10, 30);
    EXPECT_EQ(row.compaction(), AdaptiveButtonRow::secondaryIcons);
    EXPECT_EQ(primary->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(logs->toolButtonStyle(), Qt::ToolButtonIconOnly);
    row.resize(10, 30);
    EXPECT_EQ(row.compaction(), AdaptiveButtonRow::iconsOnly);
    EXPECT_EQ(primary->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_GE(row.minimumSizeHint().width(), 3 * 16);
}

TEST(Badge, ShowsNothingBelowOneAndCapsAtNinetyNine)
{
    EXPECT_EQ(badgeText(0), "");
    EXPECT_EQ(badgeText(-3), "");
    EXPECT_EQ(badgeText(1), "1");
    EXPECT_EQ(badgeText(99), "99");
    EXPECT_EQ(badgeText(100), "99+");
}

TEST(ElidingLabel, ShortensInTheMiddleAndKeepsTheWholeTextForTooltipAndReaders)
{
    ElidingLabel label;
    label.show();
    label.setFullText("/Users/alice/Sites/<b>very</b>/long/folder/name/public");
    label.resize(80, 20);
    EXPECT_TRUE(label.text().contains(QStringLiteral("…")));
    EXPECT_TRUE(label.text().startsWith("/"));
    EXPECT_EQ(label.accessibleName(), label.fullText());
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_FALSE(label.toolTip().contains("<b>"));
}
