#include "vnta/Commands/SettingRollback.h"

#include "VintoraCore/PHP/FPMError.h"
#include "VintoraCore/Support/Error.h"
#include "vnta/Output.h"

#include <optional>

namespace {

// Runs `step` and returns the message of what it threw, if anything.
std::optional<QString> failureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& failure) {
        return messageOf(failure);
    }
    return std::nullopt;
}

} // namespace

bool savedOrPutBack(const std::function<void()>& save, const std::function<void()>& putBack, const QString& setting)
{
    bool wroteFiles = false;
    std::optional<QString> saveFailure;
    try {
        save();
        return true;
    } catch (const std::exception& failure) {
        saveFailure = messageOf(failure);
        wroteFiles = configWasWritten(failure);
    }

    // Without the old environment stored again, a second save would only install the new one a second time.
    const auto putBackFailure = failureOf(putBack);
    sayError(*saveFailure);
    const QString restoring = "Restoring the previous " + setting + " setting also failed: ";
    if (putBackFailure) {
        say(restoring + *putBackFailure);
        return false;
    }
    if (!wroteFiles)
        return false;
    if (const auto resaveFailure = failureOf(save))
        say(restoring + *resaveFailure);
    else
        say("The previous " + setting + " setting was restored.");
    return false;
}
