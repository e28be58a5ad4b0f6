#pragma once

#include "VintoraCore/Records/LicenseAgreement.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <optional>

class CommandBus;
class Dialogs;

// Whether this run of the app must ask for the terms to be accepted: decided once, when the model is made, and
// opened for the rest of the run by `agree()`. Both gated windows follow the one shared model. Main thread only.
class LicenseAgreementModel : public QObject {
    Q_OBJECT

public:
    LicenseAgreementModel(const LicenseAcceptanceStore& store, std::optional<LicenseAgreement> agreement,
                          CommandBus& bus, QObject* parent = nullptr);
    // Over the shipped terms and the account's record.
    static LicenseAgreementModel& shared();

    bool needsAcceptance() const { return m_needsAcceptance; }
    const std::optional<LicenseAgreement>& agreement() const { return m_agreement; }

    // Records the acceptance and opens the gate. A record that cannot be written is told through `dialogs`, which
    // must outlive the call, and the gate opens all the same, for this run only. A command chosen while the terms
    // were shown is dropped.
    QCoro::Task<> agree(Dialogs* dialogs);

signals:
    void changed();

private:
    const LicenseAcceptanceStore& m_store;
    std::optional<LicenseAgreement> m_agreement;
    CommandBus& m_bus;
    bool m_needsAcceptance;
};
