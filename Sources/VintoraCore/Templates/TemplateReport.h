#pragma once

#include "VintoraCore/Support/Error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What one template apply did: what it created, skipped, undid and could not undo, and what the user should do next.
struct TemplateReport {
    // One entry per thing created or changed, in the order done; a successful undo takes its entry out again.
    QStringList created;
    // Planned things that were there already and were left alone.
    QStringList skipped;
    // The undos that succeeded, newest first.
    QStringList rolledBack;
    // The undos that failed, each with its reason, then the Homebrew packages the run installed.
    QStringList leftBehind;
    // Advice for the user; emptied when the run fails.
    QStringList notes;
    // The real project folder; nothing only when the run stopped before it was resolved.
    std::optional<QString> projectPath;
    // Where the site is to be served from after a successful run.
    std::optional<QString> newDocroot;

    bool operator==(const TemplateReport&) const = default;
};

// The failure of one of the executor's own checks, or of its file work; its message is what the user reads.
class StepError : public Error {
public:
    using Error::Error;
};

// How one thing that an apply created is taken back, should a later step fail.
struct Undo {
    // What it removes or restores, as `rolledBack` and `leftBehind` name it.
    QString label;
    // The entry of `created` that it takes back, if the thing has one.
    std::optional<QString> created;
    std::function<void()> run;
    // Whether it takes away everything in the project folder, and with it the entries of `created` that have no
    // undo of their own (the project, its env settings), which would name things that are gone.
    bool emptiesProject = false;
};
