#pragma once

#include "vintora/Controls/Dialogs.h"

#include <QList>

// Answers every question at once with the button `answer` and keeps what it was asked; every panel is cancelled.
class AnsweringDialogs : public Dialogs {
public:
    QCoro::Task<int> ask(Alert alert) override
    {
        asked.append(alert);
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> choose(Panel) override { co_return std::nullopt; }

    int answer = 0;
    QList<Alert> asked;
};
