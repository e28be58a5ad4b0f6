#pragma once

#include "vintora/Controls/StepState.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QVBoxLayout;

// One line of a progress list.
struct ProgressRow {
    QString title;
    StepState state;

    bool operator==(const ProgressRow&) const = default;
};

// The steps of a run, each with its state, a failed step's message beside it, and the run's log beneath them in a
// small scrolling box that appears with the first line.
class RecipeProgressList : public QWidget {
    Q_OBJECT

public:
    explicit RecipeProgressList(QWidget* parent = nullptr);

    void setRows(const QList<ProgressRow>& rows);
    void setLog(const QStringList& lines);

    const QList<ProgressRow>& rows() const { return m_rows; }
    // The box that shows the log; hidden while the log is empty.
    const QPlainTextEdit& logBox() const { return *m_log; }

private:
    void rebuildRows();
    void restyle();

    QList<ProgressRow> m_rows;
    QVBoxLayout* m_rowLayout;
    QPlainTextEdit* m_log;
};
