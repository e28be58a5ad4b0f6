#include "vintora/Setup/StackStatusModel.h"

#include "VintoraCore/Platform/MachineInfo.h"
#include "VintoraCore/Support/Background.h"

#include <QPointer>

#include <exception>
#include <optional>

namespace {

// What the check saw, or nothing where the check itself could not run: that says nothing about the stack.
QCoro::Task<std::optional<QList<StackCheck::Item>>> look(std::function<QList<StackCheck::Item>()> items)
{
    try {
        co_return co_await background(std::move(items));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

} // namespace

StackStatusServices StackStatusServices::live()
{
    return {.applies = [] { return StackCheck::applies(); },
            .items = [] { return StackCheck::live(std::nullopt); },
            .uptime = [] { return MachineInfo::uptime(); }};
}

StackStatusModel::StackStatusModel(StackStatusServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    m_recheck.setSingleShot(true);
    m_recheck.setInterval(m_services.recheckInterval);
    connect(&m_recheck, &QTimer::timeout, this, [this] { refresh(); });
}

QCoro::Task<> StackStatusModel::refresh()
{
    if (!m_services.applies()) {
        publish({});
        co_return;
    }
    QPointer<StackStatusModel> self(this);
    const auto items = co_await look(m_services.items);
    if (!self)
        co_return;
    m_recheck.stop();
    if (!items) {
        // What is shown stays until a check gets through.
        m_recheck.start();
        co_return;
    }
    const auto essential = StackCheck::missingEssentials(*items);
    publish(StackCheck::withoutStartingServices(essential, m_services.uptime()));
    if (!essential.isEmpty())
        m_recheck.start();
}

void StackStatusModel::publish(QList<RecipeStep> missing)
{
    m_missing = std::move(missing);
    emit changed();
}
