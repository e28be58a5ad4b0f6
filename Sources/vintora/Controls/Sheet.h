#pragma once

#include <QDialog>

// A window-modal sheet in the theme's background. A sheet that must not be dismissed swallows Escape and the close
// box; it closes only when its owner closes it.
class Sheet : public QDialog {
    Q_OBJECT

public:
    explicit Sheet(QWidget* window, bool dismissable = true);

    void reject() override;
    // Closes the sheet from code, also one the user may not dismiss.
    void finish();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_dismissable;
    bool m_finishing = false;
};
