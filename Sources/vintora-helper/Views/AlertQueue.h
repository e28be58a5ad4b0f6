#pragma once

#include "VintoraCore/Support/Turns.h"
#include "vintora-helper/Flows/HelperAlerts.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>

// The helper's alerts, one at a time in the order asked, each opened without a nested event loop. An accessory
// program's alert may open behind other windows or not at all, so each one records its window's state in the log
// when it opens, a second later and when it closes.
class AlertQueue : public QObject, public HelperDialogs {
    Q_OBJECT

public:
    explicit AlertQueue(std::function<void(const QString& line)> log, QObject* parent = nullptr);

    QCoro::Task<int> ask(HelperAlert alert) override;
    void show(HelperAlert alert) override;

    // The alert on screen, for tests.
    QMessageBox* current() const { return m_current; }

signals:
    void shown(QMessageBox* box);

private:
    void describe(const HelperAlert& alert, QMessageBox& box, const QString& phase) const;

    std::function<void(const QString& line)> m_log;
    QPointer<QMessageBox> m_current;
    Turns m_turns;
};

// "{{x, y}, {w, h}}".
QString rectangleText(const QRect& rectangle);
