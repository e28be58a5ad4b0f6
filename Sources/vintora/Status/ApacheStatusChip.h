#pragma once

#include "VintoraCore/Appearance/ThemeToken.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>

#include <optional>

class ApacheStatusMonitor;
class Dialogs;
class ServerControl;
class ServerControlPopover;

// What the monitor says, in the order in which it matters to the chip.
struct ApacheStatusReading {
    std::optional<QString> failureSummary;
    bool systemApacheConflict = false;
    bool otherAccountLive = false;
    bool isRunning = false;
    std::optional<QString> lastReloadAgo;

    static ApacheStatusReading of(const ApacheStatusMonitor& monitor);
};

// The chip's one line: a configuration failure outranks everything, even a running Apache, and a port conflict or
// another account's live sites outrank plain running or stopped.
struct ApacheChipLook {
    QString label;
    ThemeToken dot;
    // "· 2m ago" once a reload has been recorded.
    std::optional<QString> suffix;
    // The failure's summary; no tooltip without a failure.
    QString help;

    bool operator==(const ApacheChipLook&) const = default;
};

ApacheChipLook chipLook(const ApacheStatusReading& reading);

// The toolbar's word on Apache: a coloured dot, the state and the time since the last reload. It polls nothing
// itself and redraws when the monitor changes; a click opens the server popover.
class ApacheStatusChip : public QAbstractButton {
    Q_OBJECT

public:
    // The server popover asks its questions through `dialogs`.
    ApacheStatusChip(ApacheStatusMonitor& monitor, Dialogs& dialogs, QWidget* parent = nullptr);

    const ApacheChipLook& look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void togglePopover();

    ApacheStatusMonitor& m_monitor;
    // Outlives the popover, which a password prompt closes, so that a running action and its error are not lost.
    Dialogs& m_dialogs;
    ServerControl* m_control;
    QPointer<ServerControlPopover> m_popover;
    ApacheChipLook m_look;
};
