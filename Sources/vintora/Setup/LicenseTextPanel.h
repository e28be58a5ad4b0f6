#pragma once

#include <QPlainTextEdit>

// The terms, verbatim and selectable, in a rounded field of their own.
class LicenseTextPanel : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit LicenseTextPanel(const QString& text, QWidget* parent = nullptr);
};
