#include "vintora/Detail/SiteBanners.h"

#include "vintora/Kit/Finding.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gmock/gmock.h>

TEST(ConfigErrorBanner, TheMessageIsTheFirstLineThatSaysWhatFailed)
{
    struct Case {
        const char* output;
        const char* message;
    };
    for (const auto& [output, message] : {
             Case{"AH00526: Syntax error on line 12 of /etc/vhosts.conf:\nInvalid command 'Foo'\n",
                  "AH00526: Syntax error on line 12 of /etc/vhosts.conf:"},
             Case{"\n  \nSyntax OK\nAH00112: Warning: DocumentRoot does not exist", "AH00112: Warning: DocumentRoot "
                                                                                    "does not exist"},
             // A warning comes before what Apache refused: the refusal is the message.
             Case{"AH00112: Warning: DocumentRoot [/Sites/gone] does not exist\nAH00526: Syntax error on line 9:\n",
                  "AH00526: Syntax error on line 9:"},
             Case{"Syntax OK\n", "Syntax OK"},
         }) {
        SCOPED_TRACE(output);
        EXPECT_EQ(configErrorMessage(QString::fromUtf8(output)), QString::fromUtf8(message));
    }
}

TEST(ConfigErrorBanner, ShowLogOpensTheWholeOutputAsPlainTextAndRevertOnlyCallsBack)
{
    ConfigErrorBanner banner;
    const QString output = QStringLiteral("AH00526: Syntax error\n<VirtualHost *:80> is not closed\nline three");
    banner.present({.message = configErrorMessage(output), .fullOutput = output});
    banner.show();
    QSignalSpy reverted(&banner, &ConfigErrorBanner::revertRequested);

    banner.showLogButton()->click();
    ASSERT_NE(banner.logPopover(), nullptr);
    const auto labels = banner.logPopover()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), output);
    EXPECT_EQ(labels.front()->textFormat(), Qt::PlainText);
    EXPECT_EQ(reverted.count(), 0);

    QPushButton* revert = buttonTitled(banner, "Revert");
    ASSERT_TRUE(revert);
    revert->click();
    EXPECT_EQ(reverted.count(), 1);
}

TEST(MissingFolderBanner, ItsButtonsCarrySymbolsAndOnlyCallBack)
{
    MissingFolderBanner banner;
    banner.present(QStringLiteral("/Users/ann/Sites/shop"));
    QSignalSpy relocate(&banner, &MissingFolderBanner::relocateRequested);
    QSignalSpy remove(&banner, &MissingFolderBanner::removeRequested);
    for (QPushButton* button : banner.findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_FALSE(button->icon().isNull());
        button->click();
    }
    EXPECT_EQ(relocate.count(), 1);
    EXPECT_EQ(remove.count(), 1);
}
