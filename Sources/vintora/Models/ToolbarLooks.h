#pragma once

#include <QString>

// What the toolbar's mail button shows: a count only while the catcher is on and something is unread.
struct MailButtonLook {
    int badge = 0;
    QString accessibleValue;
    QString symbol;
    QString help;

    bool operator==(const MailButtonLook&) const = default;
};

MailButtonLook mailButtonLook(bool catcherOn, int unread, bool showingMail);
