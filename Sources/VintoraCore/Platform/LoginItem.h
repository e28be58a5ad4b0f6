#pragma once

#include <QString>

#include <optional>

// An application inside this app's bundle that the system starts at login, known by its bundle identifier.
//
// On Linux the system's record is the file ~/Library/LoginItems/<identifier>, absent while the item is not
// registered, else one line: "enabled", "requires-approval" or "not-found"; a line "fail <reason>" makes registering
// and unregistering fail with that reason. Registering writes "enabled" and unregistering removes the file, each
// leaving "requires-approval" and "not-found" as they are.
class LoginItem {
public:
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3, unknown = -1 };

    explicit LoginItem(QString bundleIdentifier);

    Status status() const;
    // Each returns the system's reason when it fails, and nothing when it succeeds.
    [[nodiscard]] std::optional<QString> registerItem() const;
    [[nodiscard]] std::optional<QString> unregisterItem() const;

private:
    QString m_identifier;
};
