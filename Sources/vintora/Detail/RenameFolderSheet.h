#pragma once

#include "vintora/Controls/Sheet.h"
#include "vintora/Detail/FolderRenameFlow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class Spinner;

// The sheet over a drive-folder rename, or the finish or roll-back of one that stopped. It cannot be closed while
// the work runs, and it ends with one outcome line and "Done".
class RenameFolderSheet : public Sheet {
    Q_OBJECT

public:
    RenameFolderSheet(QWidget* window, RenameFolderRequest request, FolderRenameFlow::Services services);
    FolderRenameFlow& flow() { return m_flow; }
    void reject() override;

signals:
    void ended(const QString& from, const QString& to, bool done);

private:
    void redraw();
    // The symbol in front of a state line, or the spinner while something runs.
    void showSymbol(QLabel* symbol, const QString& name, const QColor& tint, const QFont& font);

    FolderRenameFlow m_flow;
    QLineEdit* m_name;
    Spinner* m_spinner;
    QLabel* m_stateSymbol;
    QLabel* m_state;
    QLabel* m_holdersSymbol;
    QLabel* m_holders;
    QCheckBox* m_close;
    QPushButton* m_checkAgain;
    QPushButton* m_cancel;
    QPushButton* m_rename;
    QPushButton* m_done;
};
