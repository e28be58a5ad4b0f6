#pragma once

#include "vintora/Controls/Dialogs.h"

#include <QList>

// Answers every question at once with the next of `answers` (else the cancel button), and keeps what was asked.
class FakeDialogs : public Dialogs {
public:
    QCoro::Task<int> ask(Alert alert) override
    {
        asked.append(alert);
        co_return answers.isEmpty() ? alert.cancelIndex() : answers.takeFirst();
    }
    QCoro::Task<std::optional<QString>> choose(Panel panel) override
    {
        panels.append(panel);
        co_return chosen;
    }

    QList<int> answers;
    QList<Alert> asked;
    QList<Panel> panels;
    std::optional<QString> chosen;
};
