#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Takes part in the system's decision on every unmount. While started, each request to unmount a volume, from Finder,
// `diskutil` or any other program, waits for `decide`, which runs on a thread of the approver's own, one request at
// a time. It is handed the volume's path (empty when the request names none) and returns the message of a refusal,
// which the asking program reports with the volume as busy, or nothing to let the unmount go ahead.
//
// On Linux, where the kernel asks nobody, the program that unmounts asks every approver first. Each approver listens
// on a stream socket in the sticky, world-writable folder /var/run/diskarbitration/approvers, named
// "<uid>.<pid>.sock", mode 0666. The asker connects, writes the volume's path and a line feed, and reads one line:
// "allow", or "busy " followed by the message. A socket that refuses the connection, or closes without a line, is
// an approver that has gone and allows. An approver that gets no line feed within five seconds closes the request.
// Only root, which runs the unmounting program, and the approver's own account are answered: a request from anyone
// else is closed unanswered.
class UnmountApprover {
public:
    using Decision = std::function<std::optional<QString>(const QString& volumePath)>;

    explicit UnmountApprover(Decision decide);
    // Stops first.
    ~UnmountApprover();
    UnmountApprover(const UnmountApprover&) = delete;
    UnmountApprover& operator=(const UnmountApprover&) = delete;

    // Registers with the system; false when it will not take the approver, which then sees no unmount. Starting a
    // started approver does nothing.
    bool start();
    // Unregisters. Once it returns, `decide` is not called again; a decision under way has finished.
    void stop();

private:
    struct Registration;
    Decision m_decide;
    std::unique_ptr<Registration> m_registration;
};
