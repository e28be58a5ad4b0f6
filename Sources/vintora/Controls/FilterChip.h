#pragma once

#include <QToolButton>

// A small toggle above a list, tinted with the accent while on.
class FilterChip : public QToolButton {
    Q_OBJECT

public:
    explicit FilterChip(const QString& label, QWidget* parent = nullptr);

private:
    void restyle();
};
