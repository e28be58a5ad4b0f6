#pragma once

#include <QObject>

#include <memory>
#include <optional>

// Whether this login session is the one at the screen, when several accounts are logged in at once. On a Mac the
// window server says so; on Linux the account that owns /dev/console is the one at the screen (on a Mac, too, that
// account owns it: `stat -f%Su /dev/console`). None when the system does not say.
std::optional<bool> isSessionOnConsole();

// Announces each time this login session becomes the one at the screen again, as when fast user switching returns
// to this account. Made and used on the main thread.
class ConsoleSessionWatcher : public QObject {
    Q_OBJECT

public:
    explicit ConsoleSessionWatcher(QObject* parent = nullptr);
    ~ConsoleSessionWatcher() override;

signals:
    void becameActive();

private:
    struct Source;
    std::unique_ptr<Source> m_source;
};
