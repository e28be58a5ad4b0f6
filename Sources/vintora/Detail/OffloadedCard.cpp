/*
 * Draws the card of a site that lives on a drive or in an archive, and runs its database
 * reconnect. A record comes in through present; facts about the drive and database are gathered at
 * each redraw, turned into wording and colours by a plain function, and laid out from scratch. Two
 * slower jobs, the look for an unfinished archive and the reconnect, run in the background and
 * redraw the card when they end. Each carries the generation it started with, which changes with
 * the site, so a late answer cannot land on another site's card. Restoring, marking as restored
 * and renaming are only signalled.
 */
#include "vintora/Detail/OffloadedCard.h"

#include "VintoraCore/Drives/EngineDrives.h"
#include "VintoraCore/Offload/OffloadEngine.h"
#include "VintoraCore/Offload/OffloadRecovery.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Controls/AdaptiveButtonRow.h"
#include "vintora/Controls/ElidingLabel.h"
#include "vintora/Controls/Spinner.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Forms/SpacedPathCaption.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Derives the wording from the record and facts alone and touches neither disk nor widgets. The
// mode is tested before each fact that belongs to it, so a stale fact of the other mode has no
// effect.
OffloadedLook offloadedLook(const OffloadRecord& record, const OffloadedFacts& facts)
{
    const bool external = record.mode == OffloadMode::external;
    // Only an archive can be unfinished: for an offloaded site the flag is ignored, even when it
    // is still set from before.
    const bool unfinished = !external && facts.archiveUnfinished;
    OffloadedLook look{.title = external     ? QStringLiteral("Offloaded")
                                : unfinished ? QStringLiteral("Archive Unfinished")
                                             : QStringLiteral("Archived"),
                       .symbol = external ? QStringLiteral("externaldrive.fill") : QStringLiteral("archivebox.fill")};
    const bool driveMissing = external && facts.driveMissing;
    // Needs a database instance in the record, so a site without one never gets the warning tint
    // for a server that does not run.
    look.databaseStopped = external && record.dbInstance && !facts.databaseRunning;
    if (driveMissing)
        look.driveStatus = QStringLiteral("· Drive not connected");
    else if (external)
        look.driveStatus = QStringLiteral("· Served from external drive");
    else if (unfinished)
        look.driveStatus = QStringLiteral("· Project folder never emptied; Restore Site keeps the Mac's copy");
    // One of the three troubles is enough for the warning tint. An offloaded site whose drive is
    // connected but whose database server is down is therefore tinted as a warning, though its
    // status still says it is served from the drive.
    look.tint = driveMissing || look.databaseStopped || unfinished ? ThemeToken::statusWarn : ThemeToken::accent;
    if (record.database) {
        // The first match wins. Both archive cases come before the server cases, because an
        // archive's database is a file with no server. A running server comes before a crash
        // report, so an old report does not hide a server that has since started.
        if (unfinished)
            look.database =
                *record.database + QStringLiteral(" · Exported; the Mac's is kept where it was not dropped");
        else if (!external)
            look.database = *record.database + QStringLiteral(" · Exported & dropped");
        else if (facts.databaseRunning && record.dbInstance)
            look.database = *record.database + QStringLiteral(" · Server running");
        else if (facts.crashReport)
            look.database =
                *record.database + QStringLiteral(" · Server crashed on start (Reconnect Database retries)");
        else
            look.database = *record.database + QStringLiteral(" · Server stopped");
    }
    if (record.groupName)
        look.group = *record.groupName + QStringLiteral(" · ") + QString::number(facts.groupSize)
                     + QStringLiteral(" sites restore together");
    look.canReconnect = external && record.dbInstance.has_value();
    // The nudge concerns the folder that holds the site's copy, not the copy itself: for
    // "/Volumes/T7/My Sites/shop" it looks at "/Volumes/T7/My Sites". The paths of the other
    // records go along with it.
    const QString driveFolder = QFileInfo(record.offloadPath).path();
    look.nudge = SpacedPath::nudge(driveFolder, facts.offloadPaths);
    return look;
}

// The date is that of the user's own time zone, so 23:30 UTC on March 5 reads "Mar 6, 2024" two
// hours east of it. English is fixed to match the rest of the card's text.
QString mediumDate(const QDateTime& date)
{
    return QLocale(QLocale::English).toString(date.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

// Connects the card to the shared managers. The facts are read during a redraw on the interface
// thread, while the card calls the other two from a background thread, so those must not touch
// widgets.
OffloadedCard::Services OffloadedCard::Services::live()
{
    return {
        .facts =
            [](const OffloadRecord& record) {
                OffloadManager& manager = OffloadManager::shared();
                DriveDatabases& databases = EngineDriveDatabases::shared();
                QStringList paths;
                for (const OffloadRecord& each : manager.records())
                    paths.append(each.offloadPath);
                // An empty id stands for a site without a database instance; the two questions
                // about the server are then not asked.
                const QString id = record.dbInstance.value_or(QString());
                // The archive flag is left at its default here, because finding it out is a
                // background job; redraw fills it in.
                return OffloadedFacts{.driveMissing = !QFileInfo::exists(record.offloadPath),
                                      .databaseRunning = !id.isEmpty() && databases.isRunning(id),
                                      .crashReport = id.isEmpty() ? std::nullopt : databases.crashReport(id),
                                      .groupSize = int(manager.groupRecords(record).size()),
                                      .offloadPaths = paths};
            },
        .reconnect = [](const QString& site) { OffloadEngine::shared().servers().reconnect(site); },
        .archiveUnfinished = [](const OffloadRecord& record) { return OffloadRecovery::archiveUnfinished(record); }};
}

// The card stays empty until its first record. The services are set before the watch, since a
// redraw with a record calls them.
OffloadedCard::OffloadedCard(Services services, QWidget* parent)
    : QFrame(parent)
    , m_services(std::move(services))
    , m_layout(new QVBoxLayout(this))
{
    followTextScale(this);
    setObjectName(QStringLiteral("OffloadedCard"));
    // Colours, fonts and sizes are fixed when the widgets are built, so a change of look needs a
    // full redraw.
    Look::shared().watch(this, [this] { redraw(); });
}

void OffloadedCard::present(const OffloadRecord& record)
{
    // A reconnect belongs to the site it was pressed for: another site's card starts without one.
    if (m_record && m_record->domainName != record.domainName) {
        // Background work still under way holds the old number and drops its result. If a
        // reconnect started at 4 and the site changes, the card is at 5 and the answer for 4 is
        // ignored. That is why the flags must be reset here: the old job will no longer do it.
        ++m_generation;
        m_reconnecting = false;
        m_reconnectError.reset();
        m_archiveUnfinished = false;
        m_archiveLookedAt.reset();
    }
    m_record = record;
    // Draws at once with what is known, then looks for the unfinished archive, whose answer
    // redraws the card only if it changes something.
    redraw();
    lookForUnfinishedArchive();
}

// Asks in the background whether the archive was left unfinished, once for each state of the
// record. Being given an equal record again starts no second look, while a changed record or a
// return from another site does.
void OffloadedCard::lookForUnfinishedArchive()
{
    if (!m_record || m_record->mode != OffloadMode::archive || !m_services.archiveUnfinished
        || m_archiveLookedAt == m_record)
        return;
    // Noted before the work starts, so that another present during the wait does not start the
    // same look twice.
    m_archiveLookedAt = m_record;
    // The lambda captures nothing and takes all it needs as parameters. Those are kept in the
    // coroutine's frame, whereas captures would die with the temporary lambda at the end of this
    // statement, before the wait is over.
    [](QPointer<OffloadedCard> card, std::function<bool(const OffloadRecord&)> look, OffloadRecord record,
       int generation) -> QCoro::Task<> {
        const bool unfinished = co_await background([look, record] { return look(record); });
        // The card is tested first, as it may have been deleted during the wait. An unchanged
        // answer skips the redraw and with it another round of facts.
        if (!card || card->m_generation != generation || card->m_archiveUnfinished == unfinished)
            co_return;
        card->m_archiveUnfinished = unfinished;
        card->redraw();
    }(this, m_services.archiveUnfinished, *m_record, m_generation);
}

// Rebuilds the whole card, so widgets from an earlier call must not be kept: whatever has to
// outlast a redraw belongs in a field, as the reconnect's state and error do.
void OffloadedCard::redraw()
{
    clearLayout(m_layout);
    if (!m_record)
        return;
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const OffloadRecord& record = *m_record;
    OffloadedFacts facts = m_services.facts(record);
    facts.archiveUnfinished = m_archiveUnfinished;
    const OffloadedLook card = offloadedLook(record, facts);
    const QColor tint = theme.colour(card.tint);
    // The selector names the card's object name, so the border and background stay off the labels
    // and buttons inside. It must match the name set in the constructor. The hex form with alpha
    // carries the faint opacities.
    setStyleSheet(QStringLiteral("#OffloadedCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(withOpacity(tint, 0.06).name(QColor::HexArgb), withOpacity(tint, 0.32).name(QColor::HexArgb))
                      .arg(look.rem(8)));
    m_layout->setContentsMargins(look.rem(12), look.rem(12), look.rem(12), look.rem(12));
    m_layout->setSpacing(look.rem(10));
    addHeader(card, record);
    addRows(card, record);
    addButtons(card);
}

namespace {

// Sets a style sheet on the label, which stops it from inheriting a font, so callers set the font
// themselves afterwards.
QLabel* coloured(QLabel* label, const QColor& colour)
{
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
    return label;
}

// A bordered button with its symbol before its title, at the card's text size.
QToolButton* cardButton(const QString& title, QStringView symbol, const QString& help = {})
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    auto* button = new QToolButton;
    button->setText(title);
    button->setAccessibleName(title);
    button->setToolTip(help.toHtmlEscaped());
    button->setFont(look.font({}));
    // The symbol is as high as a line of the button's font and so grows with the text scale.
    const int side = QFontMetrics(button->font()).height();
    button->setIcon(Icons::icon(symbol, theme.primaryText(), theme.textMuted()));
    button->setIconSize({side, side});
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// While the reconnect runs, a spinner takes the place of the button's symbol.
void spinInPlaceOfSymbol(QToolButton* button)
{
    // A transparent icon of the same size holds the symbol's room, so the title does not shift
    // under the spinner.
    QPixmap blank(button->iconSize() * button->devicePixelRatioF());
    blank.fill(Qt::transparent);
    button->setIcon(blank);
    auto* spinner = new Spinner(button);
    const int side = button->iconSize().height();
    spinner->setFixedSize(side, side);
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    // The spinner is in no layout and is placed by hand: after the style's margin and centred in
    // height. A button 30 high with a side of 16 puts it at 7. The size hint is used because the
    // new button has not been laid out yet and has no real height.
    spinner->move(margin, (button->sizeHint().height() - side) / 2);
}

} // namespace

void OffloadedCard::addHeader(const OffloadedLook& card, const OffloadRecord& record)
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const QColor tint = theme.colour(card.tint);
    auto* header = new QHBoxLayout;
    QLabel* title = coloured(plainLabel(card.title), tint);
    title->setFont(look.font({.style = TextStyle::subheadline, .weight = QFont::DemiBold}));
    auto* symbol = new QLabel;
    symbol->setPixmap(Icons::pixmap(card.symbol, tint, QFontMetrics(title->font()).height(), devicePixelRatioF()));
    header->addWidget(symbol);
    header->addWidget(title);
    if (!card.driveStatus.isEmpty()) {
        // The colour depends on the wording set in offloadedLook; rephrasing "not connected" there
        // would turn the warning into muted text.
        QLabel* status = coloured(plainLabel(card.driveStatus),
                                  card.driveStatus.contains(u"not connected") ? theme.statusWarn() : theme.textMuted());
        status->setFont(look.font({.style = TextStyle::caption}));
        header->addWidget(status);
    }
    header->addStretch();
    QLabel* date = coloured(plainLabel(mediumDate(record.offloadDate)), theme.textMuted());
    date->setFont(look.font({.style = TextStyle::caption}));
    header->addWidget(date);
    m_layout->addLayout(header);
}

void OffloadedCard::addRows(const OffloadedLook& card, const OffloadRecord& record)
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    // Adds one line of a fixed-width label and a value that takes the rest, so the values line up
    // across rows. The value's font is set here, after any style sheet it was given, and the label
    // "Source" picks the monospaced one for a path.
    const auto row = [&](const QString& label, QWidget* value) {
        auto* line = new QHBoxLayout;
        QLabel* name = coloured(plainLabel(label), theme.textMuted());
        name->setFont(look.font({.style = TextStyle::caption, .weight = QFont::Medium}));
        name->setFixedWidth(look.rem(62));
        line->addWidget(name);
        value->setFont(look.font({.style = TextStyle::caption, .monospaced = label == u"Source"}));
        line->addWidget(value, 1);
        m_layout->addLayout(line);
    };
    auto* source = new ElidingLabel;
    // The path can be longer than the card is wide, so it goes to a label that shortens what it
    // shows.
    source->setFullText(record.offloadPath);
    row(QStringLiteral("Source"), source);
    if (card.database)
        row(QStringLiteral("Database"),
            coloured(plainLabel(*card.database), card.databaseStopped ? theme.statusWarn() : theme.primaryText()));
    if (card.group)
        row(QStringLiteral("Group"), plainLabel(*card.group));
    // Also a folder that no rename can fix, such as a volume whose name has a space, is told about, without the
    // button.
    if (card.nudge) {
        auto* caption = new SpacedPathCaption;
        caption->present(card.nudge, true);
        connect(caption, &SpacedPathCaption::renameRequested, this, &OffloadedCard::renameFolderRequested);
        m_layout->addWidget(caption);
    }
    // Stays through redraws until the next reconnect starts or another site is shown. The symbol
    // is aligned to the top so that it stands by the first line of a wrapped message.
    if (m_reconnectError) {
        auto* line = new QHBoxLayout;
        const QFont caption = look.font({.style = TextStyle::caption});
        auto* symbol = new QLabel;
        symbol->setPixmap(Icons::pixmap(u"exclamationmark.triangle.fill", theme.statusError(),
                                        QFontMetrics(caption).height(), devicePixelRatioF()));
        line->addWidget(symbol, 0, Qt::AlignTop);
        QLabel* error = coloured(plainLabel(*m_reconnectError), theme.statusError());
        error->setWordWrap(true);
        error->setFont(caption);
        line->addWidget(error, 1);
        m_layout->addLayout(line);
    }
}

void OffloadedCard::addButtons(const OffloadedLook& card)
{
    auto* buttons = new AdaptiveButtonRow;
    QToolButton* restore = cardButton(QStringLiteral("Restore Site"), u"externaldrive.badge.plus");
    connect(restore, &QToolButton::clicked, this, &OffloadedCard::restoreRequested);
    buttons->addButton(restore);
    // Offered for any offloaded site with a database instance, also while its server runs or its
    // drive is missing.
    if (card.canReconnect) {
        QToolButton* reconnect =
            cardButton(m_reconnecting ? QStringLiteral("Reconnecting…") : QStringLiteral("Reconnect DB"),
                       u"arrow.triangle.2.circlepath",
                       QStringLiteral("Restart this site's database server on the drive. Use after plugging the "
                                      "drive back in."));
        // Disabled while the work runs; the redraw at its end builds a fresh, enabled button.
        reconnect->setEnabled(!m_reconnecting);
        if (m_reconnecting)
            spinInPlaceOfSymbol(reconnect);
        connect(reconnect, &QToolButton::clicked, this, &OffloadedCard::reconnect);
        buttons->addButton(reconnect);
    }
    QToolButton* mark = cardButton(QStringLiteral("Mark Restored"), u"checkmark.circle",
                                   QStringLiteral("Use this if you already restored the files/database by hand — "
                                                  "clears the offloaded status without copying or importing "
                                                  "anything."));
    connect(mark, &QToolButton::clicked, this, &OffloadedCard::markRestoredRequested);
    buttons->addButton(mark, true);
    m_layout->addWidget(buttons);
}

// Restarts the site's database server in the background. The state is set and drawn before the
// work starts, so the button shows the spinner at once and the last error disappears.
void OffloadedCard::reconnect()
{
    // A second call during a run is ignored, so one card has at most one reconnect under way for
    // its site.
    if (!m_record || m_reconnecting)
        return;
    m_reconnecting = true;
    m_reconnectError.reset();
    redraw();
    // Takes the service and the site's name as copies, so the work does not reach into the card,
    // which may be deleted or show another site by then.
    [](QPointer<OffloadedCard> card, std::function<void(const QString&)> work, QString site,
       int generation) -> QCoro::Task<> {
        const auto failure = co_await background([work, site]() -> std::optional<QString> {
            try {
                work(site);
            } catch (const std::exception& error) {
                return messageOf(error);
            }
            return std::nullopt;
        });
        // For another site the flags are left alone: present has already reset them, and a newer
        // reconnect may be using them.
        if (!card || card->m_generation != generation)
            co_return;
        // Success leaves no error. The redraw gathers the facts anew, so the database row and the
        // tint follow the server's present state.
        card->m_reconnectError = failure;
        card->m_reconnecting = false;
        card->redraw();
    }(this, m_services.reconnect, m_record->domainName, m_generation);
}
