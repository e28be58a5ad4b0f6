#pragma once

#include "vintora/Controls/Dialogs.h"

#include <QList>
#include <QStringList>

#include <optional>

// Answers every question at once and keeps what it was asked: with the next of `answers`, then with `answer`, else
// with the cancel button. Each panel gets the next of `chosen`, and is cancelled once they are used up.
class FakeDialogs : public Dialogs {
public:
    QCoro::Task<int> ask(Alert alert) override
    {
        asked.append(alert);
        if (!answers.isEmpty())
            co_return answers.takeFirst();
        co_return answer.value_or(alert.cancelIndex());
    }
    QCoro::Task<std::optional<QString>> choose(Panel panel) override
    {
        panels.append(panel);
        co_return chosen.isEmpty() ? std::nullopt : std::optional(chosen.takeFirst());
    }

    std::optional<int> answer;
    QList<int> answers;
    QList<Alert> asked;
    QStringList chosen;
    QList<Panel> panels;
};
