#include "vintora/Setup/StackStatusModel.h"

#include "VintoraCore/Platform/MachineInfo.h"
#include "VintoraCore/Support/Background.h"

#include <QPointer>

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
    const auto items = co_await background(m_services.items);
    if (!self)
        co_return;
    const auto essential = StackCheck::missingEssentials(items);
    publish(StackCheck::withoutStartingServices(essential, m_services.uptime()));
    m_recheck.stop();
    if (!essential.isEmpty())
        m_recheck.start();
}

void StackStatusModel::publish(QList<RecipeStep> missing)
{
    m_missing = std::move(missing);
    emit changed();
}
