/*
 * Finds an alert's dismissal button, and puts a plain report as a question with the default OK
 * button.
 */
#include "vintora/Controls/Dialogs.h"

int Alert::cancelIndex() const
{
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i].role == Button::Role::cancel)
            return i;
    }
    // An empty button list gives -1.
    return static_cast<int>(buttons.size()) - 1;
}

QCoro::Task<> Dialogs::tell(QString title, QString message)
{
    co_await ask(Alert{.title = std::move(title), .message = std::move(message)});
}
