#pragma once

#include "VintoraCore/Setup/Recipe.h"
#include "VintoraCore/Setup/StackCheck.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

// What the stack check reads on this Mac. `items` runs off the main thread.
struct StackStatusServices {
    std::function<bool()> applies;
    std::function<QList<StackCheck::Item>()> items;
    std::function<double()> uptime;
    std::chrono::milliseconds recheckInterval{10000};

    static StackStatusServices live();
};

// The essential base-stack steps that this Mac still lacks, for the main window's setup banner. While any is
// missing, a service that may still be starting after boot included, or while the check itself fails, it looks again on
// its own. Main thread only.
class StackStatusModel : public QObject {
    Q_OBJECT

public:
    explicit StackStatusModel(StackStatusServices services = StackStatusServices::live(), QObject* parent = nullptr);

    const QList<RecipeStep>& missing() const { return m_missing; }
    bool rechecking() const { return m_recheck.isActive(); }

    QCoro::Task<> refresh();

signals:
    void changed();

private:
    void publish(QList<RecipeStep> missing);

    StackStatusServices m_services;
    QList<RecipeStep> m_missing;
    QTimer m_recheck;
};
