#pragma once

#include "VintoraCore/Setup/Recipe.h"

#include <QList>
#include <QWidget>

class QLabel;

// The strip above the main window's content while the stack is not set up: how many essential steps are left, and
// a way back into the setup. It shows whatever it is given; the window hides it for an empty list.
class SetupBanner : public QWidget {
    Q_OBJECT

public:
    explicit SetupBanner(QWidget* parent = nullptr);

    void setMissing(const QList<RecipeStep>& missing);
    QString text() const;

signals:
    void continueRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
};
