#pragma once

#include "VintoraCore/Records/Domain.h"
#include "vintora/Logs/LogFollower.h"

#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The "Logs" panel of a site: its Apache and PHP logs followed live while it is expanded, coloured by severity and
// filtered by level, kind and text. Whether it is expanded is one choice for every site, kept across launches.
class LogPane : public QWidget {
    Q_OBJECT

public:
    LogPane(const Domain& site, LogFollower::Setting setting, QWidget* parent = nullptr);

    LogFollower& follower() { return m_follower; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // The site as the list was read again.
    void siteChanged(const Domain& site) { m_follower.siteChanged(site); }
    // The text of the shown lines, as they stand in the list.
    QString shownText() const;

private:
    void build();
    void restyle();
    void rebuildChips();
    // Shows the buffer again from scratch, after a filter changed or lines were dropped.
    void rebuild();
    // Adds what came since the last rebuild, or rebuilds when the buffer moved on past it.
    void update();
    void copy();

    LogFollower m_follower;
    bool m_expanded = false;
    // The id after the last line shown.
    int m_shownUpTo = 0;

    QToolButton* m_toggle = nullptr;
    QHBoxLayout* m_chips = nullptr;
    QPushButton* m_showHide = nullptr;
    QWidget* m_box = nullptr;
    QLineEdit* m_filter = nullptr;
    QComboBox* m_level = nullptr;
    QToolButton* m_pause = nullptr;
    QToolButton* m_copy = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_empty = nullptr;
    QPlainTextEdit* m_lines = nullptr;
};
