/*
 * Runs the update cycle: fetch the feed, compare versions, ask the user, download and verify the
 * archive, then replace the bundle and relaunch. Slow work goes through background with copies of
 * what it needs, and the coroutines look at a QPointer after it, since the updater may be gone by
 * then. m_checking is set from the start of a check until endCycle, which allows the next check
 * and restarts the timer. Replacement and relaunch come after the cycle has ended, and both wait
 * for long jobs.
 */
#include "vintora/Updates/Updater.h"

#include "VintoraCore/Support/AppVersion.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Controls/Dialogs.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Theme/AppDefaults.h"
#include "vintora/Updates/BundleReplacement.h"
#include "vintora/Updates/UpdateFeed.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryFile>
#include <QWidget>

#include <algorithm>

namespace {

// The manager, the reply and the loop live on the calling thread, and the nested event loop holds
// that thread until the reply has finished.
QByteArray fetchBlocking(const QUrl& address)
{
    QNetworkAccessManager network;
    QNetworkRequest request(address);
    // Redirects are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Only schedules the deletion, so the reply can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        throw Error(reply->errorString());
    return reply->readAll();
}

const QString updateError = QStringLiteral("Update Error!");

// The new app starts only once this one is really leaving, so that the two never run side by side. Quitting goes
// the way of a closed window, which waits for a save or a long job that began meanwhile.
void relaunchOnQuit(const QString& bundle)
{
    QObject::connect(
        qApp, &QCoreApplication::aboutToQuit,
        [program = bundle + QStringLiteral("/Contents/MacOS/vintora")] { QProcess::startDetached(program, {}); });
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QCoreApplication::quit();
    QApplication::closeAllWindows();
    // A window still visible has refused or put off its closing, so the quit is not forced. The
    // new program then starts whenever this app does quit.
    if (std::ranges::none_of(QApplication::topLevelWidgets(), &QWidget::isVisible))
        QCoreApplication::quit();
}

} // namespace

UpdaterSetting UpdaterSetting::live()
{
    // The bundle is two folders above the program's: "/Applications/Vintora.app/Contents/MacOS"
    // leads to "/Applications/Vintora.app".
    return {
        .feedAddress = QStringLiteral(VINTORA_UPDATE_FEED),
        .publicKey = QByteArray::fromBase64(QByteArrayLiteral(VINTORA_UPDATE_PUBLIC_KEY)),
        .currentVersion = QString::fromUtf8(AppVersion::version),
        .bundle = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")),
        .fetch = fetchBlocking,
        .replaceBundle = [](const QString& archive,
                            const QString& bundle) { ::replaceBundle(archive, bundle, ShellRunner::shared()); },
        .relaunch = relaunchOnQuit,
    };
}

Updater::Updater(UpdaterSetting setting, Dialogs& dialogs, QObject* parent)
    : QObject(parent)
    , m_setting(std::move(setting))
    , m_dialogs(dialogs)
{
    QSettings& defaults = appDefaults();
    const QVariant stored = defaults.value(lastCheckKey);
    if (stored.isValid())
        m_lastCheck = stored.toDateTime();
    m_firstLaunch = defaults.value(firstLaunchKey).toDateTime();
    if (!m_firstLaunch.isValid()) {
        m_firstLaunch = QDateTime::currentDateTime();
        defaults.setValue(firstLaunchKey, m_firstLaunch);
    }
    m_daily.setSingleShot(true);
    connect(&m_daily, &QTimer::timeout, this, [this] { checkForUpdates(false); });
    scheduleAutomaticCheck();
}

Updater& Updater::shared()
{
    // Its questions and reports come in front of whichever window is open when they come.
    static auto* dialogs = new WindowDialogs(frontWindow);
    static auto* updater = new Updater(UpdaterSetting::live(), *dialogs);
    return *updater;
}

QString Updater::feedAddress() const
{
    const QVariant stored = appDefaults().value(feedOverrideKey);
    return stored.isValid() ? stored.toString() : m_setting.feedAddress;
}

bool Updater::canCheckForUpdates() const
{
    // False during a running cycle too, which keeps two checks from overlapping.
    return !m_checking && !feedAddress().isEmpty() && !m_setting.publicKey.isEmpty();
}

bool Updater::automaticallyChecks() const
{
    return appDefaults().value(automaticKey, true).toBool();
}

void Updater::setAutomaticallyChecks(bool on)
{
    appDefaults().setValue(automaticKey, on);
    scheduleAutomaticCheck();
    emit changed();
}

void Updater::scheduleAutomaticCheck()
{
    // Stopping first cancels a pending check when automatic checks are turned off. A call during a
    // running check starts no timer; endCycle makes up for that.
    m_daily.stop();
    if (!automaticallyChecks() || !canCheckForUpdates())
        return;
    // Never checked: the first look comes a whole interval after the first launch, as a new app has just been
    // downloaded and a question about updates at its first start would only be in the way.
    const QDateTime since = m_lastCheck.value_or(m_firstLaunch);
    // With a 24-hour interval, a check 20 hours ago leaves 4 hours to wait, and one 30 hours ago
    // gives minus 6, raised to 0, so the check runs at once. If the clock was set back and the
    // last check lies in the future, the wait is capped at one interval.
    const auto sinceLast = std::chrono::milliseconds(since.msecsTo(QDateTime::currentDateTime()));
    m_daily.start(
        std::clamp(m_setting.checkInterval - sinceLast, std::chrono::milliseconds(0), m_setting.checkInterval));
}

QCoro::Task<> Updater::checkForUpdates(bool byUser)
{
    if (!canCheckForUpdates())
        co_return;
    m_checking = true;
    emit changed();
    QPointer<Updater> self(this);
    std::optional<UpdateFeed> feed;
    // A catch block cannot hold a co_await, so the message is kept here and reported after it.
    std::optional<QString> failure;
    try {
        const QByteArray document =
            co_await background([fetch = m_setting.fetch, address = QUrl(feedAddress())] { return fetch(address); });
        feed = UpdateFeed::parse(document);
        if (!feed)
            failure = QStringLiteral("The update feed could not be read.");
    } catch (const Error& error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    if (failure) {
        // Before the dialog, so that a new check is possible while the report is open. A failed
        // check counts as a check too: the next automatic one comes an interval later.
        endCycle();
        if (byUser)
            co_await m_dialogs.tell(updateError,
                                    QStringLiteral("An error occurred in retrieving update information. ") + *failure);
        co_return;
    }
    if (!feed->isNewerThan(m_setting.currentVersion)) {
        endCycle();
        if (byUser)
            co_await m_dialogs.tell(
                QStringLiteral("You’re up to date!"),
                QStringLiteral("Vintora %1 is currently the newest version available.").arg(m_setting.currentVersion));
        co_return;
    }
    // m_checking stays set while the question is open, so no second check can put up another one.
    const int answer = co_await m_dialogs.ask(
        {.title = QStringLiteral("A new version of Vintora is available!"),
         .message = QStringLiteral("Vintora %1 is now available—you have %2. Would you like to install it now?")
                        .arg(feed->version, m_setting.currentVersion),
         .buttons = {{QStringLiteral("Install Update")},
                     {QStringLiteral("Remind Me Later"), Alert::Button::Role::cancel}}});
    if (!self)
        co_return;
    // 0 stands for the first button, Install Update. Declining stores nothing about the version,
    // so the next check offers it again.
    if (answer != 0) {
        endCycle();
        co_return;
    }
    co_await install(*feed);
}

QCoro::Task<> Updater::install(UpdateFeed feed)
{
    QPointer<Updater> self(this);
    QString archive;
    std::optional<QString> failure;
    try {
        archive = co_await background([setting = m_setting, feed] {
            const QByteArray bytes = setting.fetch(feed.address);
            // Checked before the bytes are written, so a download that does not verify leaves no
            // file behind.
            if (!signatureVerifies(bytes, feed.signature, setting.publicKey))
                throw Error(QStringLiteral("The update is improperly signed and could not be validated. Nothing was "
                                           "installed."));
            QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vintora-update-XXXXXX.tar.gz"));
            // The flush brings write errors to light here and hands all bytes to the file before
            // it is later read by name.
            if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
                throw Error(QStringLiteral("The update could not be saved: ") + file.errorString());
            // It waits for the long jobs to end; the replacement removes it.
            file.setAutoRemove(false);
            return file.fileName();
        });
    } catch (const Error& error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    endCycle();
    if (failure) {
        co_await m_dialogs.tell(updateError, *failure);
        co_return;
    }
    afterLongJobs([self, archive] {
        if (self)
            self->replaceAndRelaunch(archive);
    });
}

void Updater::afterLongJobs(const std::function<void()>& then)
{
    // A restart mid-dump would cut the dump short.
    if (m_setting.busy->isBusy())
        m_setting.busy->whenIdle(then);
    else
        then();
}

QCoro::Task<> Updater::replaceAndRelaunch(QString archive)
{
    QPointer<Updater> self(this);
    std::optional<QString> failure;
    try {
        co_await background([replace = m_setting.replaceBundle, archive, bundle = m_setting.bundle] {
            // Removes the archive whether the replacement succeeds or throws.
            const auto removeArchive = qScopeGuard([&] { QFile::remove(archive); });
            replace(archive, bundle);
        });
    } catch (const Error& error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    if (failure) {
        co_await m_dialogs.tell(updateError, *failure);
        co_return;
    }
    // A job may have begun while the bundle was swapped.
    afterLongJobs([self] {
        if (self)
            self->m_setting.relaunch(self->m_setting.bundle);
    });
}

void Updater::endCycle()
{
    // Cleared first, since scheduleAutomaticCheck starts no timer while canCheckForUpdates is
    // false. The date must be set before that call too, as the wait is counted from it.
    m_checking = false;
    m_lastCheck = QDateTime::currentDateTime();
    appDefaults().setValue(lastCheckKey, *m_lastCheck);
    scheduleAutomaticCheck();
    emit changed();
}

QString lastCheckedText(const std::optional<QDateTime>& lastCheck, const QDateTime& now)
{
    if (!lastCheck)
        return QStringLiteral("Never checked");
    // A date in the future counts as 0 seconds ago.
    const qint64 seconds = std::max<qint64>(0, lastCheck->secsTo(now));
    const auto ago = [](qint64 count, const char* unit) {
        return QStringLiteral("%1 %2%3 ago").arg(count).arg(QString::fromUtf8(unit), count == 1 ? "" : "s");
    };
    // Whole calendar months, as a person counts them: from December 15 to January 14 is not yet a month.
    int months = (now.date().year() - lastCheck->date().year()) * 12 + now.date().month() - lastCheck->date().month();
    // December 15 to January 14 gives 12 + 1 - 12 = 1 by the calendar; a month after December 15
    // is January 15, still ahead, so it drops to 0 and the 30 days read as 4 weeks.
    if (months > 0 && lastCheck->addMonths(months) > now)
        --months;
    // The divisions drop the remainder, so 90 minutes read as 1 hour ago. Years come from whole
    // months: 23 of them are 1 year.
    QString when;
    if (seconds < 60)
        when = ago(seconds, "second");
    else if (seconds < 3600)
        when = ago(seconds / 60, "minute");
    else if (seconds < 86400)
        when = ago(seconds / 3600, "hour");
    else if (seconds < 7 * 86400)
        when = ago(seconds / 86400, "day");
    else if (months < 1)
        when = ago(seconds / (7 * 86400), "week");
    else if (months < 12)
        when = ago(months, "month");
    else
        when = ago(months / 12, "year");
    return QStringLiteral("Last checked: ") + when;
}
