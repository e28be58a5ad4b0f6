#pragma once

#include "vintora/Settings/CommandHelpCatalog.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;

// The reference of the command-line tool: the catalogue that `vnta help` prints, searchable by group on the left,
// the chosen entry's whole help on the right with a way to copy it. The chosen entry stays while a search hides it.
class CommandHelpWindow : public QWidget {
    Q_OBJECT

public:
    explicit CommandHelpWindow(QList<CLIHelp::Group> catalogue = CLIHelp::groups(), QWidget* parent = nullptr);

    const std::optional<CommandHelpKey>& selection() const { return m_selection; }
    // The help text on show; empty when nothing is chosen.
    QString shownText() const;

private:
    void refill();
    void showSelection();
    void copy();

    QList<CLIHelp::Group> m_catalogue;
    std::optional<CommandHelpKey> m_selection;
    QLineEdit* m_search;
    QTreeView* m_list;
    QStandardItemModel* m_rows;
    QStackedWidget* m_detail;
    QLabel* m_text;
};
