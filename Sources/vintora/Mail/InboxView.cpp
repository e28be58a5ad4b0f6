#include "vintora/Mail/InboxView.h"

#include "VintoraCore/Support/Error.h"

#include <QCoreApplication>
#include <QLibrary>

std::unique_ptr<InboxView> InboxView::load(QWidget* parent, Rules rules)
{
    static QLibrary plugin(QCoreApplication::applicationDirPath() + QStringLiteral("/../PlugIns/VintoraInbox"));
    const auto make = reinterpret_cast<MakeInboxView>(plugin.resolve(makeInboxViewSymbol));
    if (!make) {
        printWarning(QStringLiteral("The inbox view could not be loaded: ") + plugin.errorString());
        return nullptr;
    }
    return std::unique_ptr<InboxView>(make(parent, std::move(rules)));
}
