#pragma once

#include "vintora/Controls/Sheet.h"
#include "vintora/Detail/FolderRenameFlow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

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

    FolderRenameFlow m_flow;
    QLineEdit* m_name;
    QLabel* m_state;
    QCheckBox* m_close;
    QPushButton* m_checkAgain;
    QPushButton* m_cancel;
    QPushButton* m_rename;
    QPushButton* m_done;
};
