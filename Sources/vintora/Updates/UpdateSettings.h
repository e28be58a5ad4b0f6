#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class Updater;

// The "Updates" section: automatic checks on or off, a check now, and when the last one was.
class UpdateSettings : public QWidget {
    Q_OBJECT

public:
    explicit UpdateSettings(Updater& updater, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    Updater& m_updater;
    QCheckBox* m_automatic;
    QPushButton* m_checkNow;
    QLabel* m_lastChecked;
};
