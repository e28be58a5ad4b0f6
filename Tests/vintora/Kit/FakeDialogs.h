#pragma once

#include "vintora/Controls/Dialogs.h"

#include <QList>
#include <QStringList>

#include <optional>

// Answers every question at once and keeps what it was asked: with the next of `answers`, then with the first of its
// buttons named in `buttons`, then with `answer`, else with the cancel button. Each panel gets the next of `chosen`,
// and is cancelled once they are used up. `shown` has the title of each question and panel, in the order shown.
class FakeDialogs : public Dialogs {
public:
    QCoro::Task<int> ask(Alert alert) override
    {
        asked.append(alert);
        shown.append(alert.title);
        if (!answers.isEmpty())
            co_return answers.takeFirst();
        for (int i = 0; i < alert.buttons.size(); ++i) {
            if (buttons.contains(alert.buttons[i].text))
                co_return i;
        }
        co_return answer.value_or(alert.cancelIndex());
    }
    QCoro::Task<std::optional<QString>> choose(Panel panel) override
    {
        panels.append(panel);
        shown.append(panel.title);
        co_return chosen.isEmpty() ? std::nullopt : std::optional(chosen.takeFirst());
    }

    QList<int> answers;
    QStringList buttons;
    std::optional<int> answer;
    QList<Alert> asked;
    QStringList chosen;
    QList<Panel> panels;
    QStringList shown;
};

// The titles of `alert`'s buttons, in order.
inline QStringList buttonsOf(const Alert& alert)
{
    QStringList titles;
    for (const Alert::Button& button : alert.buttons)
        titles.append(button.text);
    return titles;
}

// The titles of `alerts`, in order.
inline QStringList titlesOf(const QList<Alert>& alerts)
{
    QStringList titles;
    for (const Alert& alert : alerts)
        titles.append(alert.title);
    return titles;
}
