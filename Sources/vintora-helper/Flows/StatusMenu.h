#pragma once

#include "VintoraCore/Drives/DriveList.h"
#include "VintoraCore/Records/Domain.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

// One row of the status menu, as the view draws it. Titles are the texts shown, word for word.
struct MenuRow {
    enum class Kind { text, separator, action, recentSite };
    enum class Action { none, startDatabases, eject, openApp, quit };

    Kind kind = Kind::text;
    QString title;
    bool enabled = false;
    Action action = Action::none;
    // The volume an eject row ejects.
    QString path;
    // A recent site: its link, and its folder when one exists.
    QUrl link;
    std::optional<QString> folder;

    bool operator==(const MenuRow&) const = default;
};

// What the menu is built from, read afresh each time it opens.
struct MenuFacts {
    QList<DriveInfo> drives;
    QSet<QString> busyDrives;
    QList<QUrl> recentLinks;
    QList<Domain> sites;
    std::optional<QString> routingRefusal;
    bool routingActive = false;
    std::optional<QString> status;
};

namespace StatusMenu {

inline const QString attentionTip = QStringLiteral("Vintora: a drive is disconnected or its databases are stopped");

QList<MenuRow> rows(const MenuFacts& facts);
// A drive is away, or connected with its databases stopped.
bool needsAttention(const QList<DriveInfo>& drives);
// The folder of the first site named as the link's host whose folder exists.
std::optional<QString> folderFor(const QUrl& link, const QList<Domain>& sites);

} // namespace StatusMenu
