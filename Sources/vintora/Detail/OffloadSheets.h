#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"
#include "vintora/Controls/Sheet.h"

#include <QList>
#include <QString>

#include <utility>

class QLabel;
class QPushButton;
class QVBoxLayout;

// What the preview of an offload or an archive says it will do: fixed rows per mode, and the folder that moves when
// it is not the document root itself.
struct OffloadPreview {
    QString title;
    QString confirm;
    // "Sites moving together (3)", or nothing for a site alone.
    QString groupLabel;
    QList<std::pair<QString, QString>> rows;
};
OffloadPreview offloadPreview(const Domain& site, OffloadMode mode, const QList<Domain>& members, const QString& home);

// The summary before a site moves to a drive or into an archive. It performs nothing: confirming closes it and the
// window asks for the destination.
class OffloadPreviewSheet : public Sheet {
    Q_OBJECT

public:
    OffloadPreviewSheet(QWidget* window, const Domain& site, OffloadMode mode, const QList<Domain>& members);

signals:
    void confirmed();
};

// What the progress sheet shows: the step while it runs, and the end with a mark that says whether it worked.
struct OffloadProgressLook {
    bool running = false;
    QString text;
    // Only the manager's own endings count as success: "Offload complete.", "Restore complete.".
    bool succeeded = false;
    bool operator==(const OffloadProgressLook&) const = default;
};
OffloadProgressLook offloadProgressLook(bool processing, const QString& progress);

// The sheet over an offload, archive or restore; it starts and stops nothing, and closes with "Done" once the work
// has ended.
class OffloadProgressSheet : public Sheet {
    Q_OBJECT

public:
    explicit OffloadProgressSheet(QWidget* window);
    void present(bool processing, const QString& progress);

private:
    QLabel* m_mark;
    QLabel* m_text;
    QWidget* m_spinner;
    QPushButton* m_done;
};
