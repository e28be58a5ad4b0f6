#include "vintora/Models/ToolbarLooks.h"

MailButtonLook mailButtonLook(bool catcherOn, int unread, bool showingMail)
{
    const int shown = catcherOn ? qMax(0, unread) : 0;
    return {.badge = shown,
            .accessibleValue = QString::number(shown) + QStringLiteral(" unread"),
            .symbol = showingMail ? QStringLiteral("envelope.fill") : QStringLiteral("envelope"),
            .help = showingMail ? QStringLiteral("Back to the site") : QStringLiteral("Show caught mail")};
}
