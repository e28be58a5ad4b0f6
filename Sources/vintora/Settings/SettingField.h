#pragma once

#include <QLineEdit>

// A text field of a stored setting. It hands its text over when the user is done with it (Return, the focus
// leaving it, or the field going off screen with its tab or window) and only when the text changed, so that typing
// does not store, and back up, every half-typed value.
class SettingField : public QLineEdit {
    Q_OBJECT

public:
    explicit SettingField(const QString& placeholder, QWidget* parent = nullptr);

    // Shows a stored value; it counts as unchanged.
    void showValue(const QString& value);

signals:
    void committed(const QString& text);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void commit();

    QString m_stored;
};
