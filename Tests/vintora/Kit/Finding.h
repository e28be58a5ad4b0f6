#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

// Widgets inside `parent` by what they read. "Shown" is what would be on screen with `parent`.

// The first button titled `title`; none when there is none.
inline QPushButton* buttonTitled(const QWidget& parent, const QString& title)
{
    for (QPushButton* button : parent.findChildren<QPushButton*>()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// The first shown button titled `title`; none when none shows.
inline QPushButton* shownButton(const QWidget& parent, const QString& title)
{
    for (QPushButton* button : parent.findChildren<QPushButton*>()) {
        if (button->text() == title && button->isVisibleTo(&parent))
            return button;
    }
    return nullptr;
}

// The titles of the shown buttons, in order.
inline QStringList shownButtonTitles(const QWidget& parent)
{
    QStringList titles;
    for (const QPushButton* button : parent.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&parent))
            titles.append(button->text());
    }
    return titles;
}

// Whether a shown label reads `text`.
inline bool showsLabel(const QWidget& parent, const QString& text)
{
    for (const QLabel* label : parent.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&parent))
            return true;
    }
    return false;
}
