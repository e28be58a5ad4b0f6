#pragma once

#include <QWidget>

class QVBoxLayout;

// Pages of which one is shown at a time, like a stacked widget, except that the stack is as tall as the page shown
// rather than as its tallest page: a short state does not leave the room of a long one empty.
class PageStack : public QWidget {
    Q_OBJECT

public:
    explicit PageStack(QWidget* parent = nullptr);

    void addWidget(QWidget* page);
    void setCurrentIndex(int index);
    int currentIndex() const { return m_current; }

private:
    QVBoxLayout* m_layout;
    QList<QWidget*> m_pages;
    int m_current = -1;
};
