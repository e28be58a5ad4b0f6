#include "vintora/Settings/SettingField.h"

#include "vintora/Theme/Look.h"

SettingField::SettingField(const QString& placeholder, QWidget* parent)
    : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    connect(this, &QLineEdit::returnPressed, this, &SettingField::commit);
    Look::shared().watch(this, [this] { setFont(Look::shared().font({.monospaced = true})); });
}

void SettingField::showValue(const QString& value)
{
    // What the user is typing wins over a change stored meanwhile; it is handed over when they are done.
    const bool editing = isModified() && text() != m_stored;
    m_stored = value;
    if (!editing && text() != value)
        setText(value);
}

void SettingField::focusOutEvent(QFocusEvent* event)
{
    commit();
    QLineEdit::focusOutEvent(event);
}

void SettingField::hideEvent(QHideEvent* event)
{
    commit();
    QLineEdit::hideEvent(event);
}

void SettingField::commit()
{
    if (text() == m_stored)
        return;
    m_stored = text();
    setModified(false);
    emit committed(m_stored);
}
