#pragma once

#include "VintoraCore/Support/CommandRunning.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

// A `CommandRunning` that runs nothing. It records every command line and answers each from the first rule whose
// pattern the line contains; a line that no rule answers prints nothing and succeeds.
class FakeRunner final : public CommandRunning {
public:
    using Reply = std::function<QString(const QString& command)>;

    // Answers commands containing `pattern` with `output`.
    FakeRunner& on(const QString& pattern, const QString& output);
    // Fails commands containing `pattern` as a command that printed `detail` would.
    FakeRunner& failOn(const QString& pattern, const QString& detail);
    // Answers commands containing `pattern` by calling `reply`, which may throw.
    FakeRunner& on(const QString& pattern, Reply reply);

    QString run(const QString& command) override;

    QStringList commands() const;
    // The recorded commands that contain `pattern`.
    QStringList commandsWith(const QString& pattern) const;

private:
    struct Rule {
        QString pattern;
        Reply reply;
    };

    mutable std::mutex m_mutex;
    QList<Rule> m_rules;
    QStringList m_commands;
};
