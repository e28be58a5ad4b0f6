#pragma once

#include "vintora/Models/PHPDraft.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

// The php.ini overrides of a site form or a template: a key and a value per row, a button to remove each row and
// one to add a row. It checks nothing; empty and repeated keys are settled when the rows are turned into settings.
class PHPIniEditor : public QWidget {
    Q_OBJECT

public:
    explicit PHPIniEditor(QList<PHPDraft::IniRow> rows = {}, QWidget* parent = nullptr);

    const QList<PHPDraft::IniRow>& rows() const { return m_rows; }
    void setRows(QList<PHPDraft::IniRow> rows);

signals:
    // A row was typed into, added or removed.
    void changed();

private:
    void rebuild();
    void edit(const QUuid& id, const std::function<void(PHPDraft::IniRow&)>& change);

    QList<PHPDraft::IniRow> m_rows;
    QVBoxLayout* m_lines;
};
