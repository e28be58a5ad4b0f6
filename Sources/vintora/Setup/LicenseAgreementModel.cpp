#include "vintora/Setup/LicenseAgreementModel.h"

#include "VintoraCore/Support/AppVersion.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Controls/Dialogs.h"
#include "vintora/Models/CommandBus.h"

#include <QDateTime>
#include <QPointer>

LicenseAgreementModel::LicenseAgreementModel(const LicenseAcceptanceStore& store,
                                             std::optional<LicenseAgreement> agreement, CommandBus& bus,
                                             QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_agreement(std::move(agreement))
    , m_bus(bus)
    , m_needsAcceptance(m_store.needsAcceptance(m_agreement))
{
}

LicenseAgreementModel& LicenseAgreementModel::shared()
{
    static auto* model =
        new LicenseAgreementModel(LicenseAcceptanceStore::shared(), LicenseAgreement::bundled(), CommandBus::shared());
    return *model;
}

QCoro::Task<> LicenseAgreementModel::agree(Dialogs* dialogs)
{
    if (!m_agreement)
        co_return;
    std::optional<QString> failure;
    try {
        m_store.accept(*m_agreement, QDateTime::currentDateTime(), QString::fromUtf8(AppVersion::version));
    } catch (const Error& error) {
        failure = error.message();
    }
    QPointer<LicenseAgreementModel> self(this);
    if (failure)
        co_await dialogs->tell(QStringLiteral("Your agreement could not be saved"),
                               QStringLiteral("Vintora will ask again at the next launch. ") + *failure);
    if (!self)
        co_return;
    m_bus.clear();
    m_needsAcceptance = false;
    emit changed();
}
