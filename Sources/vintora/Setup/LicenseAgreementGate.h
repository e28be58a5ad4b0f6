#pragma once

#include <QWidget>

#include <functional>

class LicenseAgreementModel;
class QStackedLayout;
class WindowDialogs;

// A window's content behind the terms. The main window shows the terms with "Quit" and "Agree"; the settings
// window only says where to agree, and opens by itself once the terms are accepted there. The content is built the
// first time the gate is open.
class LicenseAgreementGate : public QWidget {
    Q_OBJECT

public:
    LicenseAgreementGate(LicenseAgreementModel& model, bool inSettings, std::function<QWidget*()> content,
                         QWidget* parent = nullptr);

    // The content once it is built; nothing while the gate asks.
    QWidget* content() const { return m_content; }

private:
    QWidget* agreementScreen();
    QWidget* settingsNotice();
    void refresh();

    LicenseAgreementModel& m_model;
    std::function<QWidget*()> m_makeContent;
    QWidget* m_content = nullptr;
    QStackedLayout* m_stack;
    WindowDialogs* m_dialogs;
};
