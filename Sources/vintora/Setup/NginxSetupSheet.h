#pragma once

#include "vintora/Controls/Sheet.h"

#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class Spinner;

// Runs the nginx setup; reports each step's line through `progress`, from any thread, and throws the failure.
using NginxSetupRun = std::function<void(const std::function<void(const QString& line)>& progress)>;

NginxSetupRun liveNginxSetup();

// Installs nginx and enables Apache's proxy modules with one button, showing the lines as they come and how it
// ended. It may be closed at any time: the setup goes on, and `onFinished` is still called when it ends.
class NginxSetupSheet : public Sheet {
    Q_OBJECT

public:
    NginxSetupSheet(std::function<void()> onFinished, QWidget* window, NginxSetupRun setup = liveNginxSetup());

private:
    QCoro::Task<> run();
    void refresh();

    std::function<void()> m_onFinished;
    NginxSetupRun m_setup;
    bool m_running = false;
    bool m_done = false;
    QStringList m_log;
    std::optional<QString> m_error;

    QVBoxLayout* m_logLines;
    QLabel* m_errorLabel;
    QWidget* m_ready;
    Spinner* m_spinner;
    QPushButton* m_dismiss;
    QPushButton* m_setUp;
};
