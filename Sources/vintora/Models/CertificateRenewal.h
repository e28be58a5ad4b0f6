#pragma once

#include "VintoraCore/Records/Domain.h"
#include "vintora/Controls/Dialogs.h"

#include <QList>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

// "Regenerate Certificate": a new server certificate for every site's names. A missing certificate authority or a
// failing mkcert is told in an "Action Failed" alert, never passed over as if it had worked.
struct CertificateRenewal {
    // The authority is installed, looked at afresh when it did not seem to be; blocks.
    std::function<bool()> authorityInstalled;
    std::function<QList<Domain>()> sites;
    // Writes the certificate for the fixed local names and these; throws what failed; blocks.
    std::function<void(const QStringList& names)> generate;

    static CertificateRenewal live();
};

QCoro::Task<> regenerateCertificate(Dialogs* dialogs, CertificateRenewal renewal);
