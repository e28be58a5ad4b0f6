/*
 * Builds the two sheets around an offload: the summary shown before it and the progress shown
 * during it. For each sheet a plain function first works out the wording and state from its
 * arguments, and the widget code then only lays out that result, so wording can be changed or
 * checked without a window. The preview reports a confirmation by signal and leaves the work to
 * its listener. The progress sheet holds no state of the run: whoever opens it must call present
 * with the current state, before opening and at each change.
 */
#include "vintora/Detail/OffloadSheets.h"

#include "VintoraCore/Offload/OffloadPaths.h"
#include "VintoraCore/Sites/MultisiteDetector.h"
#include "vintora/Controls/Spinner.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The rows come in a fixed order: the folder row when there is one, then those of the mode. The
// home folder is a parameter, so the result does not depend on who is logged in.
OffloadPreview offloadPreview(const Domain& site, OffloadMode mode, const QList<Domain>& members, const QString& home)
{
    const bool external = mode == OffloadMode::external;
    // A group goes under its project's name, since no single site's name covers it; an empty or
    // one-entry list counts as a site alone.
    const QString name = members.size() < 2 ? site.name : MultisiteDetector::projectName(site.path);
    // Qt reads a single "&" in a button's text as a shortcut mark, so "&&" is what shows as one
    // "&".
    OffloadPreview preview{.title = (external ? QStringLiteral("Offload ") : QStringLiteral("Archive ")) + name,
                           .confirm = external ? QStringLiteral("Choose Destination && Offload…")
                                               : QStringLiteral("Choose Destination && Archive…")};
    if (members.size() >= 2)
        preview.groupLabel = QStringLiteral("Sites moving together (") + QString::number(members.size()) + u')';
    // An empty subpath means the document root itself moves and needs no explanation. With root
    // ".../shop" and subpath "public" the row reads "The whole site folder shop/ and everything in
    // it (docroot: public/)", which warns that more than the docroot leaves the Mac.
    const OffloadPaths::TransferRoot moved = OffloadPaths::transferRoot(site, home);
    if (!moved.subpath.isEmpty())
        preview.rows.append({QStringLiteral("Folder"), QStringLiteral("The whole site folder ")
                                                           + QFileInfo(moved.root).fileName()
                                                           + QStringLiteral("/ and everything in it (docroot: ")
                                                           + moved.subpath + QStringLiteral("/)")});
    if (external)
        preview.rows +=
            {{QStringLiteral("Files"), QStringLiteral("Rsynced to the drive; Apache serves them from there")},
             {QStringLiteral("Database"), QStringLiteral("Moved to its own MariaDB server on the drive")},
             {QStringLiteral("Vhost"), QStringLiteral("Repointed to the drive; Apache restarts")},
             {QStringLiteral("Source"), QStringLiteral("Local folder and database removed")},
             {QStringLiteral("Drive unplugged"), QStringLiteral("Site shows a “drive not connected” page")}};
    else
        preview.rows += {{QStringLiteral("Files"), QStringLiteral("Compressed to files.tar.gz")},
                         {QStringLiteral("Database"), QStringLiteral("Exported as .sql.gz, then dropped")},
                         {QStringLiteral("Source"), QStringLiteral("Files and DB removed from local storage")}};
    return preview;
}

OffloadPreviewSheet::OffloadPreviewSheet(QWidget* window, const Domain& site, OffloadMode mode,
                                         const QList<Domain>& members)
    : Sheet(window)
{
    followTextScale(this);
    const Look& look = Look::shared();
    const OffloadPreview preview = offloadPreview(site, mode, members, QDir::homePath());
    // The width is settled before anything is laid out, because the height at the end is computed
    // from it.
    setFixedWidth(look.rem(440));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(look.rem(24), look.rem(24), look.rem(24), look.rem(24));
    layout->setSpacing(look.rem(16));
    QLabel* title = plainLabel(preview.title);
    title->setFont(look.font({.style = TextStyle::title2, .weight = QFont::Bold}));
    layout->addWidget(title);
    if (!preview.groupLabel.isEmpty()) {
        auto* group = new QGroupBox(preview.groupLabel);
        auto* lines = new QVBoxLayout(group);
        QLabel* note = plainLabel(QStringLiteral("These sites share one codebase, so they are moved as a single group "
                                                 "and can only be restored together."));
        note->setWordWrap(true);
        lines->addWidget(note);
        for (const Domain& member : members) {
            QLabel* line = plainLabel(member.name);
            line->setFont(look.font({.monospaced = true}));
            lines->addWidget(line);
        }
        layout->addWidget(group);
    }
    auto* what = new QGroupBox(QStringLiteral("What will happen"));
    auto* rows = new QFormLayout(what);
    // The wording holds site and folder names, so it goes through plainLabel like the other labels
    // here. Values wrap, which is what makes the sheet's height depend on its width.
    for (const auto& [label, value] : preview.rows) {
        QLabel* shown = plainLabel(value);
        shown->setWordWrap(true);
        shown->setStyleSheet(QStringLiteral("color: %1;").arg(look.theme().textMuted().name(QColor::HexArgb)));
        // A style sheet of its own stops the sheet's font from reaching it.
        shown->setFont(look.font({}));
        rows->addRow(plainLabel(label), shown);
    }
    layout->addWidget(what);
    auto* buttons = new QHBoxLayout;
    QPushButton* cancel = textButton(QStringLiteral("Cancel"));
    // An auto-default button in a dialog takes over the Return key once it has the focus;
    // switching that off leaves Return to the confirm button.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &Sheet::reject);
    buttons->addWidget(cancel);
    buttons->addStretch();
    QPushButton* confirm = textButton(preview.confirm);
    confirm->setDefault(true);
    confirm->setStyleSheet(QStringLiteral("color: %1;").arg(look.theme().statusError().name(QColor::HexArgb)));
    confirm->setFont(look.font({}));
    // The sheet finishes before the signal goes out, so the destination panel that the listener
    // opens does not come up over a sheet still in use.
    connect(confirm, &QPushButton::clicked, this, [this] {
        finish();
        emit confirmed();
    });
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    // The wrapped rows need the height they take at the sheet's width, which a plain size hint does not give.
    setFixedHeight(layout->totalHeightForWidth(width()));
}

// Turns the manager's two values into what is shown. (true, "") gives "Working…", (true,
// "Copying") gives that step, and (false, "Offload complete.") gives the success mark. An end
// whose text lacks the lower-case word "complete", an empty one included, gets the error mark, so
// the manager's closing texts must keep that word.
OffloadProgressLook offloadProgressLook(bool processing, const QString& progress)
{
    if (processing)
        return {.running = true, .text = progress.isEmpty() ? QStringLiteral("Working…") : progress};
    return {.text = progress, .succeeded = progress.contains(u"complete", Qt::CaseSensitive)};
}

// Sets up the parts but not which of them are visible; that is left to present. The widgets are
// created without a parent and get this sheet as theirs when they join its layout, which then also
// governs their lifetime.
OffloadProgressSheet::OffloadProgressSheet(QWidget* window)
    : Sheet(window, false)
    , m_mark(new QLabel)
    , m_text(plainLabel())
    , m_spinner(new Spinner)
    , m_done(textButton(QStringLiteral("Done")))
{
    followTextScale(this);
    const Look& look = Look::shared();
    setFixedWidth(look.rem(360));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(look.rem(40), look.rem(40), look.rem(40), look.rem(40));
    layout->setSpacing(look.rem(20));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    // The casts give the braced list one element type, which the loop needs to deduce it. The
    // order here is the order from top to bottom.
    for (QWidget* part : {static_cast<QWidget*>(m_spinner), static_cast<QWidget*>(m_mark),
                          static_cast<QWidget*>(m_text), static_cast<QWidget*>(m_done)})
        layout->addWidget(part, 0, Qt::AlignHCenter);
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &Sheet::finish);
}

// May be called any number of times and in either direction, since each call sets the visibility
// of all three changing parts. The spinner and the mark exclude each other, and a hidden widget
// takes no room in the layout, so they seem to share one place.
void OffloadProgressSheet::present(bool processing, const QString& progress)
{
    const OffloadProgressLook shown = offloadProgressLook(processing, progress);
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    m_spinner->setVisible(shown.running);
    m_mark->setVisible(!shown.running);
    m_done->setVisible(!shown.running);
    m_text->setText(shown.text);
    // The mark is drawn only at the end, when its colour and symbol are known, and at the screen's
    // pixel ratio so that it stays sharp.
    if (!shown.running) {
        const QColor tint = shown.succeeded ? theme.statusOK() : theme.statusError();
        m_mark->setPixmap(Icons::pixmap(shown.succeeded ? u"checkmark.circle.fill" : u"xmark.circle.fill", tint,
                                        look.rem(34), devicePixelRatioF()));
    }
}
