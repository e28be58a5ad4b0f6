#pragma once

#include "VintoraCore/PHP/SpacedPath.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The warning under a folder whose path has a space, with the same path without spaces and, where a drive folder
// rename can fix it and the caller offers one, a "Rename…" button.
class SpacedPathCaption : public QWidget {
    Q_OBJECT

public:
    explicit SpacedPathCaption(QWidget* parent = nullptr);
    // Hidden without a nudge.
    void present(const std::optional<SpacedPathNudge>& nudge, bool offerRename);

signals:
    void renameRequested(const QString& folder);

private:
    void restyle();

    QLabel* m_symbol;
    QLabel* m_warning;
    QLabel* m_suggestion;
    QPushButton* m_rename;
    QString m_path;
};
