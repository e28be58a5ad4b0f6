// The commands of the server status, the live logs and the mail:
//
//   chip                                     the status chip's line, such as "Apache running · just now"
//   wait-chip TEXT [SECONDS]                 until the chip's line begins with TEXT (30 s); the line
//   banner                                   the Apache failure banner's title, or "none"
//   wait-banner TEXT [SECONDS]               until the banner's title begins with TEXT, or it is gone for "none" (30 s)
//   setup-banner                             the setup banner's text, or "none"
//   popover                                  opens the server popover from the chip; its texts, one " | " apart
//   popover-text                             the texts of the open server popover
//   popover-click TEXT                       clicks the button titled TEXT in the open server popover
//   popover-close                            closes the server popover
//   popover-shot FILE                        saves the open server popover as a PNG
//   logs-expand                              expands the selected site's log pane
//   wait-log TEXT [SECONDS]                  until a line of the log pane holds TEXT (10 s); the milliseconds it took
//   log-lines                                the number of lines the log pane shows
//   ping                                     answers at once, from the interface thread
//   lateness                                 the largest lateness of a 50 ms timer since the last ask, in ms
//   memory                                   the app's resident memory in KiB
//   activate                                 brings the window in front, so that the app counts as active
//   mail-badge                               the mail button's unread value, such as "2 unread", or "none"
//   mail-open                                shows the mail pane and waits for the inbox to load; its address
//   inbox-url                                the address the inbox shows
//   inbox-text                               the text of the page the inbox shows
//   inbox-click TEXT                         clicks with the mouse the first link of the inbox page that holds TEXT
//   inbox-follow URL                         clicks with the mouse a link to URL put into the inbox page
//   inbox-run SCRIPT                         runs SCRIPT in the inbox page, as a page's own script
#include "Driver.h"
#include "InboxPage.h"
#include "vintora/Logs/LogPane.h"
#include "vintora/Setup/SetupBanner.h"
#include "vintora/Status/ApacheFailureBanner.h"
#include "vintora/Status/ApacheStatusChip.h"
#include "vintora/Status/ServerControlPopover.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLibrary>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <optional>
#include <utility>

namespace {

// "TEXT [SECONDS]": the text, and the seconds to wait for it when the last word is a number.
std::pair<QString, int> textAndLimit(const QString& argument, int fallback)
{
    const qsizetype split = argument.lastIndexOf(u' ');
    bool isNumber = false;
    const int limit = split > 0 ? argument.mid(split + 1).toInt(&isNumber) : 0;
    return isNumber ? std::pair(argument.left(split), limit) : std::pair(argument, fallback);
}

// The line as the chip shows it: the label, then "· <time>" once a reload was recorded.
QString chipLine(const Driver& driver)
{
    auto* chip = driver.window().findChild<ApacheStatusChip*>();
    if (!chip)
        return {};
    const ApacheChipLook& look = chip->look();
    return look.suffix ? look.label + u' ' + *look.suffix : look.label;
}

QString waitChip(const Driver& driver, const QString& wanted, int limit)
{
    const bool found = waitFor([&] { return chipLine(driver).startsWith(wanted); }, limit);
    return found ? Driver::ok(chipLine(driver)) : Driver::error("the chip shows " + chipLine(driver));
}

QString bannerTitle(const Driver& driver)
{
    auto* banner = driver.window().findChild<ApacheFailureBanner*>();
    if (!banner || !banner->isVisible())
        return QStringLiteral("none");
    for (QLabel* label : banner->findChildren<QLabel*>()) {
        if (label->text().startsWith(u"Apache failed to restart"))
            return label->text();
    }
    return QStringLiteral("a banner without a title");
}

QString setupBannerText(const Driver& driver)
{
    auto* banner = driver.window().findChild<SetupBanner*>();
    return banner && banner->isVisible() ? banner->text() : QStringLiteral("none");
}

QString waitBanner(const Driver& driver, const QString& wanted, int limit)
{
    const bool found = waitFor([&] { return bannerTitle(driver).startsWith(wanted); }, limit);
    return found ? Driver::ok(bannerTitle(driver)) : Driver::error("the banner shows " + bannerTitle(driver));
}

ServerControlPopover* openPopover(const Driver& driver)
{
    auto* popover = driver.window().findChild<ServerControlPopover*>();
    return popover && popover->isVisible() ? popover : nullptr;
}

QString popover(const Driver& driver)
{
    if (!openPopover(driver)) {
        auto* chip = driver.window().findChild<ApacheStatusChip*>();
        QTest::mouseClick(chip, Qt::LeftButton);
    }
    ServerControlPopover* shown = nullptr;
    waitFor([&] { return (shown = openPopover(driver)) != nullptr; }, 5);
    return shown ? Driver::ok(Driver::shownTexts(*shown)) : Driver::error("no server popover");
}

QAbstractButton* popoverButton(const Driver& driver, const QString& text)
{
    ServerControlPopover* shown = openPopover(driver);
    for (QAbstractButton* button : shown ? shown->findChildren<QAbstractButton*>() : QList<QAbstractButton*>()) {
        if (button->text() == text && button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
}

// The popover redraws its sections as the monitor's values change: the button is the one on screen once it is.
QString popoverClick(const Driver& driver, const QString& text)
{
    QAbstractButton* button = nullptr;
    if (!waitFor([&] { return (button = popoverButton(driver, text)) != nullptr; }, 5))
        return Driver::error("no enabled button " + text + " in the server popover");
    QTest::mouseClick(button, Qt::LeftButton);
    return Driver::ok();
}

LogPane* logPane(const Driver& driver)
{
    auto* pane = driver.window().findChild<LogPane*>();
    return pane && pane->isVisible() ? pane : nullptr;
}

QString waitLog(const Driver& driver, const QString& text, int limit)
{
    LogPane* pane = logPane(driver);
    if (!pane)
        return Driver::error("no log pane");
    QElapsedTimer took;
    took.start();
    if (!waitFor([&] { return pane->shownText().contains(text); }, limit))
        return Driver::error("no line holds " + text);
    return Driver::ok(QString::number(took.elapsed()));
}

QString logLines(const Driver& driver)
{
    LogPane* pane = logPane(driver);
    auto* lines = pane ? pane->findChild<QPlainTextEdit*>() : nullptr;
    if (!lines)
        return Driver::error("no log pane");
    return Driver::ok(QString::number(lines->document()->isEmpty() ? 0 : lines->blockCount()));
}

// How late a 50 ms timer fires on the interface thread: what a person feels as a window that does not answer.
class Lateness {
public:
    Lateness()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_worst = std::max(m_worst, m_since.restart() - interval); });
        m_since.start();
        m_timer.start();
    }

    qint64 take() { return std::exchange(m_worst, 0); }

private:
    static constexpr int interval = 50;
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_worst = 0;
};

QString memory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return Driver::error("cannot read /proc/self/status");
    const auto found =
        QRegularExpression(QStringLiteral(R"(VmRSS:\s+(\d+) kB)")).match(QString::fromLatin1(status.readAll()));
    return found.hasMatch() ? Driver::ok(found.captured(1)) : Driver::error("no VmRSS");
}

QString activate(const Driver& driver)
{
    driver.window().activateWindow();
    driver.window().raise();
    return waitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 10)
               ? Driver::ok()
               : Driver::error("the app did not become active");
}

QToolButton* mailButton(const Driver& driver)
{
    for (QToolButton* button : driver.window().findChildren<QToolButton*>()) {
        if (button->text() == u"Mail")
            return button;
    }
    return nullptr;
}

QString mailBadge(const Driver& driver)
{
    QToolButton* button = mailButton(driver);
    if (!button)
        return Driver::error("no mail button");
    const QString value = button->accessibleDescription();
    return Driver::ok(value.isEmpty() ? QStringLiteral("none") : value);
}

// The app's web view of the inbox, once it is shown.
QWidget* inbox(const Driver& driver)
{
    for (QWidget* widget : driver.window().findChildren<QWidget*>()) {
        if (widget->inherits("QWebEngineView") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Asks the inbox's page through the driver's plug-in, loaded at the first ask: by then the app has loaded the web
// engine for its inbox.
QString inboxCall(const Driver& driver, const QString& command, const QString& argument = {})
{
    QWidget* view = inbox(driver);
    if (!view)
        return Driver::error("no inbox view");
    static QLibrary page(QStringLiteral(APP_DRIVER_INBOX_PAGE));
    const auto ask = reinterpret_cast<InboxCommand>(page.resolve(inboxCommandSymbol));
    if (!ask)
        return Driver::error("the inbox page commands could not be loaded: " + page.errorString());
    InboxAnswer answer;
    ask(*view, command, argument, answer);
    return answer.ok ? Driver::ok(answer.text) : Driver::error(answer.text);
}

QString mailOpen(const Driver& driver)
{
    if (!driver.window().isShowingMail()) {
        QToolButton* button = mailButton(driver);
        if (!button)
            return Driver::error("no mail button");
        QTest::mouseClick(button, Qt::LeftButton);
    }
    if (!waitFor([&] { return inbox(driver) != nullptr; }, 20))
        return Driver::error("no inbox view");
    if (!waitFor([&] { return inboxCall(driver, QStringLiteral("loaded")) == Driver::ok(QStringLiteral("yes")); }, 30))
        return Driver::error("the inbox did not load");
    return inboxCall(driver, QStringLiteral("url"));
}

} // namespace

void addStatusCommands(Driver& driver)
{
    const Driver* d = &driver;
    driver.add("chip", [d](const QString&) { return Driver::ok(chipLine(*d)); });
    driver.add("wait-chip", [d](const QString& a) {
        const auto [text, limit] = textAndLimit(a, 30);
        return waitChip(*d, text, limit);
    });
    driver.add("banner", [d](const QString&) { return Driver::ok(bannerTitle(*d)); });
    driver.add("setup-banner", [d](const QString&) { return Driver::ok(setupBannerText(*d)); });
    driver.add("wait-banner", [d](const QString& a) {
        const auto [text, limit] = textAndLimit(a, 30);
        return waitBanner(*d, text, limit);
    });
    driver.add("popover", [d](const QString&) { return popover(*d); });
    driver.add("popover-text", [d](const QString&) {
        ServerControlPopover* shown = openPopover(*d);
        return shown ? Driver::ok(Driver::shownTexts(*shown)) : Driver::error("no server popover");
    });
    driver.add("popover-click", [d](const QString& text) { return popoverClick(*d, text); });
    driver.add("popover-close", [d](const QString&) {
        if (ServerControlPopover* shown = openPopover(*d))
            shown->close();
        return Driver::ok();
    });
    driver.add("popover-shot", [d](const QString& file) {
        ServerControlPopover* shown = openPopover(*d);
        if (!shown)
            return Driver::error("no server popover");
        return shown->grab().save(file) ? Driver::ok() : Driver::error("cannot write " + file);
    });
    driver.add("logs-expand", [d](const QString&) {
        LogPane* pane = logPane(*d);
        if (!pane)
            return Driver::error("no log pane");
        pane->setExpanded(true);
        return Driver::ok();
    });
    driver.add("wait-log", [d](const QString& a) {
        const auto [text, limit] = textAndLimit(a, 10);
        return waitLog(*d, text, limit);
    });
    driver.add("log-lines", [d](const QString&) { return logLines(*d); });
    driver.add("ping", [](const QString&) { return Driver::ok(); });
    auto lateness = std::make_shared<Lateness>();
    driver.add("lateness", [lateness](const QString&) { return Driver::ok(QString::number(lateness->take())); });
    driver.add("memory", [](const QString&) { return memory(); });
    driver.add("activate", [d](const QString&) { return activate(*d); });
    driver.add("mail-badge", [d](const QString&) { return mailBadge(*d); });
    driver.add("mail-open", [d](const QString&) { return mailOpen(*d); });
    driver.add("inbox-url", [d](const QString&) { return inboxCall(*d, QStringLiteral("url")); });
    driver.add("inbox-text", [d](const QString&) { return inboxCall(*d, QStringLiteral("text")); });
    driver.add("inbox-click", [d](const QString& text) { return inboxCall(*d, QStringLiteral("click"), text); });
    driver.add("inbox-follow", [d](const QString& url) { return inboxCall(*d, QStringLiteral("follow"), url); });
    driver.add("inbox-run", [d](const QString& script) { return inboxCall(*d, QStringLiteral("run"), script); });
}
