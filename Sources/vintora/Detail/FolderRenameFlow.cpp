#include "vintora/Detail/FolderRenameFlow.h"

#include "VintoraCore/Drives/EngineDrives.h"
#include "VintoraCore/PHP/SpacedPath.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/ThreadHandOff.h"

#include <QFileInfo>
#include <QPointer>
#include <qcoro/qcorotimer.h>

namespace {

using Direction = FolderRenameJournal::Direction;

QCoro::Task<> checkLater(QPointer<FolderRenameFlow> flow, FolderRenameFlow::Services services, QString folder,
                         QString name, int check, std::function<bool(int)> current,
                         std::function<void(std::optional<FolderRenamePlan>, std::optional<QString>)> apply)
{
    co_await QCoro::sleepFor(services.debounce);
    if (!flow || !current(check))
        co_return;
    struct Answer {
        std::optional<FolderRenamePlan> plan;
        std::optional<QString> refusal;
    };
    const Answer answer = co_await background([services, folder, name]() -> Answer {
        try {
            return {.plan = services.preflight(folder, name)};
        } catch (const std::exception& failure) {
            return {.refusal = messageOf(failure)};
        }
    });
    if (flow && current(check))
        apply(answer.plan, answer.refusal);
}

QCoro::Task<> runOperation(QPointer<FolderRenameFlow> flow,
                           std::function<void(const DriveFolderRename::Progress&)> operation,
                           std::function<void(const QString&)> step, std::function<void(std::optional<QString>)> end)
{
    const auto failure = co_await background([operation, step, flow]() -> std::optional<QString> {
        try {
            operation([step, flow](const QString& line) {
                QMetaObject::invokeMethod(flow, HandedOver([step, line] { step(line); }), Qt::QueuedConnection);
            });
        } catch (const std::exception& error) {
            return messageOf(error);
        }
        return std::nullopt;
    });
    if (flow)
        end(failure);
}

} // namespace

QString RenameFolderRequest::id() const
{
    if (!journal)
        return QStringLiteral("rename ") + folder;
    return QStringLiteral("resume ") + journal->from + u' '
           + (direction == Direction::back ? QStringLiteral("back") : QStringLiteral("forward"));
}

QString RenameFolderRequest::title() const
{
    if (!journal)
        return QStringLiteral("Rename Drive Folder");
    return direction == Direction::forward ? QStringLiteral("Finishing Folder Rename")
                                           : QStringLiteral("Rolling Back Folder Rename");
}

FolderRenameFlow::Services FolderRenameFlow::Services::live()
{
    return {.preflight = [](const QString& folder,
                            const QString& name) { return engineFolderRename().preflight(folder, name); },
            .rename =
                [](const FolderRenamePlan& plan, bool closeSessions, const DriveFolderRename::Progress& progress) {
                    engineFolderRename().rename(plan, closeSessions, progress);
                },
            .resume =
                [](Direction direction, const DriveFolderRename::Progress& progress) {
                    engineFolderRename().resume(direction, progress);
                }};
}

FolderRenameFlow::FolderRenameFlow(RenameFolderRequest request, Services services, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_services(std::move(services))
{
}

void FolderRenameFlow::start()
{
    if (!m_request.journal) {
        const auto nudge = SpacedPath::nudge(m_request.folder, {});
        return setName(QFileInfo(nudge ? nudge->suggestion : m_request.folder).fileName());
    }
    const FolderRenameJournal journal = *m_request.journal;
    const Direction direction = m_request.direction;
    const QString success = direction == Direction::back ? QStringLiteral("Rolled back to ") + journal.from + u'.'
                                                         : QStringLiteral("Renamed to ") + journal.to + u'.';
    const auto resume = m_services.resume;
    perform(journal.from, journal.to, success,
            [resume, direction](const DriveFolderRename::Progress& progress) { resume(direction, progress); });
}

void FolderRenameFlow::setName(const QString& name)
{
    m_name = name;
    check();
}

std::optional<QString> FolderRenameFlow::problem() const
{
    if (auto problem = SpacedPath::newNameProblem(m_name))
        return problem;
    return m_refusal;
}

void FolderRenameFlow::check()
{
    const int check = ++m_checks;
    m_plan.reset();
    m_refusal.reset();
    m_closeSessions = false;
    emit changed();
    if (SpacedPath::newNameProblem(m_name))
        return;
    checkLater(
        this, m_services, m_request.folder, m_name, check, [this](int asked) { return asked == m_checks; },
        [this](std::optional<FolderRenamePlan> plan, std::optional<QString> refusal) {
            m_plan = std::move(plan);
            m_refusal = std::move(refusal);
            emit changed();
        });
}

void FolderRenameFlow::setCloseSessions(bool close)
{
    m_closeSessions = close;
    emit changed();
}

bool FolderRenameFlow::canRename() const
{
    if (!m_plan || !m_plan->to.endsWith(u'/' + m_name) || SpacedPath::newNameProblem(m_name))
        return false;
    return m_plan->holders.isEmpty() || (m_closeSessions && m_plan->closableHolders.size() == m_plan->holders.size());
}

void FolderRenameFlow::rename()
{
    if (!m_plan || !canRename() || m_running)
        return;
    const FolderRenamePlan plan = *m_plan;
    const bool close = m_closeSessions;
    const auto run = m_services.rename;
    perform(plan.from, plan.to, QStringLiteral("Renamed to ") + plan.to + u'.',
            [run, plan, close](const DriveFolderRename::Progress& progress) { run(plan, close, progress); });
}

void FolderRenameFlow::perform(QString from, QString to, QString success,
                               std::function<void(const DriveFolderRename::Progress&)> operation)
{
    m_running = true;
    emit changed();
    runOperation(
        this, std::move(operation),
        [this](const QString& line) {
            m_step = line;
            emit changed();
        },
        [this, from, to, success](std::optional<QString> failure) {
            m_outcome = Outcome{.done = !failure, .message = failure.value_or(success)};
            m_running = false;
            emit changed();
            emit ended(from, to, !failure);
        });
}
