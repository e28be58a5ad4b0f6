#pragma once

#include <QObject>

#include <functional>

class QWidget;
class SiteSaves;

// Closing the window while a save or an import runs would leave a site half written: the app waits for the work
// to end and quits then. Every close asked for meanwhile waits too; only the quit itself closes the window.
class QuitGuard : public QObject {
public:
    QuitGuard(QWidget& window, SiteSaves& saves, std::function<void()> quit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void quitWhenIdle();

    QWidget& m_window;
    SiteSaves& m_saves;
    std::function<void()> m_quit;
    bool m_waiting = false;
    bool m_quitting = false;
};
