#pragma once

#include "VintoraCore/Appearance/ThemeToken.h"
#include "VintoraCore/PHP/SpacedPath.h"
#include "VintoraCore/Records/OffloadRecord.h"

#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// What the card of an offloaded site says, worked out again at every draw so that it follows the drive and its
// database server.
struct OffloadedFacts {
    bool driveMissing = false;
    bool databaseRunning = false;
    std::optional<QString> crashReport;
    int groupSize = 1;
    QStringList offloadPaths;
    // An archive cut short before it emptied the project folder: the Mac's copy is still the site's.
    bool archiveUnfinished = false;
};

struct OffloadedLook {
    QString title;
    QString symbol;
    // "· Drive not connected", "· Served from external drive" or nothing.
    QString driveStatus;
    ThemeToken tint = ThemeToken::accent;
    std::optional<QString> database;
    bool databaseStopped = false;
    std::optional<QString> group;
    bool canReconnect = false;
    // The drive folder that holds the site's copy, when its name has a space.
    std::optional<SpacedPathNudge> nudge;
    bool operator==(const OffloadedLook&) const = default;
};

OffloadedLook offloadedLook(const OffloadRecord& record, const OffloadedFacts& facts);
// "Mar 5, 2026".
QString mediumDate(const QDateTime& date);

// The card of a site that lives on a drive or in an archive, with its restore, reconnect and mark-restored actions.
class OffloadedCard : public QFrame {
    Q_OBJECT

public:
    struct Services {
        std::function<OffloadedFacts(const OffloadRecord& record)> facts;
        // Restarts the site's drive database server; throws what failed.
        std::function<void(const QString& site)> reconnect;
        // Whether an archive was cut short before it emptied the project folder. It reads the whole archive, so the
        // card asks it off the interface thread; none asks nothing.
        std::function<bool(const OffloadRecord& record)> archiveUnfinished;
        static Services live();
    };

    explicit OffloadedCard(Services services, QWidget* parent = nullptr);
    void present(const OffloadRecord& record);

signals:
    void restoreRequested();
    void markRestoredRequested();
    void renameFolderRequested(const QString& folder);

private:
    void redraw();
    void addHeader(const OffloadedLook& card, const OffloadRecord& record);
    void addRows(const OffloadedLook& card, const OffloadRecord& record);
    void addButtons(const OffloadedLook& card);
    void reconnect();
    void lookForUnfinishedArchive();

    Services m_services;
    std::optional<OffloadRecord> m_record;
    bool m_reconnecting = false;
    std::optional<QString> m_reconnectError;
    // What the last look at the presented archive found, and the record it looked at: listing an archive reads all
    // of it, so a record presented again is not looked at again.
    bool m_archiveUnfinished = false;
    std::optional<OffloadRecord> m_archiveLookedAt;
    // Which site's card a running reconnect or look belongs to.
    int m_generation = 0;
    QVBoxLayout* m_layout;
};
