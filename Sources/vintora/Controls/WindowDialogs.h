#pragma once

#include "VintoraCore/Support/Turns.h"
#include "vintora/Controls/Dialogs.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// Dialogs as window-modal sheets of one window, opened with `open()` and queued: a second question waits until
// the first is answered, so that no dialog ever runs a nested event loop.
class WindowDialogs : public QObject, public Dialogs {
    Q_OBJECT

public:
    explicit WindowDialogs(QWidget* window);

    QCoro::Task<int> ask(Alert alert) override;
    QCoro::Task<std::optional<QString>> choose(Panel panel) override;

    // The dialog on screen, for tests and for the window's own checks.
    QWidget* current() const { return m_current; }

signals:
    void shown(QWidget* dialog);

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_current;
    Turns m_turns;
};
