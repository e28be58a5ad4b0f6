#pragma once

#include "VintoraCore/Platform/UnmountApproval.h"

#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// Refuses the unmount of a volume on which a drive database server runs, and hands the volume to the takeover.
// It decides on the approver's own thread, never the interface thread: the system waits for the answer, and the
// helper's own eject asks too while its flows wait. Once stopping, it lets every unmount go.
class EjectGuard {
public:
    struct Setting {
        // Whether a drive database server runs with its data on the volume; read afresh at every request.
        std::function<bool(const QString& volumePath, bool shuttingDown)> shouldRefuse;
        // Called on the main thread with the path of each refused unmount.
        std::function<void(const QString& volumePath)> onRefused;
        std::function<void(const QString& line)> log;
    };

    explicit EjectGuard(Setting setting);

    // False when the system would not take the guard; unmounts then go unchecked.
    bool start();
    void stop();

    // The refusal message for an unmount of `volumePath`, or nothing to allow it.
    std::optional<QString> approve(const QString& volumePath);

private:
    bool isStopping();

    Setting m_setting;
    std::mutex m_mutex;
    bool m_stopping = false;
    UnmountApprover m_approver;
};
