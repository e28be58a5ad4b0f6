#pragma once

#include "vintora/Theme/Theme.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QSettings;

// Which palette the app shows: the one the user chose, or the system's light or dark one ("system"). The choice is
// kept under "vn.theme", written at every assignment and never at start-up. Main thread only.
class ThemeStore : public QObject {
    Q_OBJECT

public:
    static inline const QString defaultsKey = QStringLiteral("vn.theme");

    // `defaults` must outlive the store; `systemIsDark` is asked at start and at each `systemAppearanceChanged`.
    ThemeStore(QSettings& defaults, std::function<bool()> systemIsDark, QObject* parent = nullptr);
    static ThemeStore& shared();

    const QList<Theme>& themes() const { return m_themes; }
    const QString& selectedID() const { return m_selectedID; }
    void setSelectedID(const QString& id);
    bool systemIsDark() const { return m_systemIsDark; }

    // The chosen theme; nothing while the system's appearance is followed.
    std::optional<Theme> selected() const;
    Theme resolved() const;

    // The system switched between light and dark.
    void systemAppearanceChanged();

    // "AppleInterfaceStyle" in `defaults` says "Dark".
    static bool readSystemIsDark(const QSettings& defaults);

signals:
    void changed();

private:
    QSettings& m_defaults;
    std::function<bool()> m_readSystemIsDark;
    QList<Theme> m_themes;
    QString m_selectedID;
    bool m_systemIsDark = false;
};
