#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The one line at the bottom of the SSL and Advanced tabs that says how their last action ended. It keeps its text
// until the next action replaces it.
class MessageStrip : public QWidget {
    Q_OBJECT

public:
    explicit MessageStrip(QWidget* parent = nullptr);

    void show(const QString& text, bool isError);
    QString text() const;
    bool isError() const { return m_isError; }

private:
    void restyle();

    QLabel* m_symbol;
    QLabel* m_text;
    bool m_isError = false;
};
