#pragma once

#include "vintora/Controls/Dialogs.h"

#include <QList>

// Answers every question at once and keeps what it was asked: with the next of `answers`, then with `answer`. Each
// panel gets the next of `chosen`, and is cancelled once they are used up.
class AnsweringDialogs : public Dialogs {
public:
    QCoro::Task<int> ask(Alert alert) override
    {
        asked.append(alert);
        co_return answers.isEmpty() ? answer : answers.takeFirst();
    }
    QCoro::Task<std::optional<QString>> choose(Panel panel) override
    {
        panels.append(panel);
        co_return chosen.isEmpty() ? std::nullopt : std::optional(chosen.takeFirst());
    }

    int answer = 0;
    QList<int> answers;
    QList<Alert> asked;
    QStringList chosen;
    QList<Panel> panels;
};
