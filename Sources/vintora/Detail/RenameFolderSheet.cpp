/*
 * Builds and repaints the sheet over a folder rename. The flow object holds the state: the name,
 * the plan, the running step, the problem and the outcome. Clicks and typing go straight to the
 * flow's slots, the flow answers with its changed signal, and redraw then works out the text,
 * symbols and visibility of the widgets from the flow again. Nothing else has to keep the widgets
 * in step with each other. The constructor connects everything before it starts the flow, and
 * draws once itself at the end.
 */
#include "vintora/Detail/RenameFolderSheet.h"

#include "vintora/Controls/Spinner.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The request is moved into the flow here, so the body reads it back through m_flow.request(), not
// through the emptied parameter.
RenameFolderSheet::RenameFolderSheet(QWidget* window, RenameFolderRequest request, FolderRenameFlow::Services services)
    : Sheet(window, false)
    , m_flow(std::move(request), std::move(services))
    , m_name(new QLineEdit)
    , m_spinner(new Spinner)
    , m_stateSymbol(new QLabel)
    , m_state(plainLabel())
    , m_holdersSymbol(new QLabel)
    , m_holders(plainLabel())
    , m_close(new QCheckBox(QStringLiteral("Close these sessions (unsaved work in them is lost)")))
    , m_checkAgain(textButton(QStringLiteral("Check Again")))
    , m_cancel(textButton(QStringLiteral("Cancel")))
    , m_rename(textButton(QStringLiteral("Rename Folder")))
    , m_done(textButton(QStringLiteral("Done")))
{
    followTextScale(this);
    const Look& look = Look::shared();
    setFixedWidth(look.rem(460));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(look.rem(20), look.rem(20), look.rem(20), look.rem(20));
    layout->setSpacing(look.rem(12));
    QLabel* title = plainLabel(m_flow.request().title());
    title->setFont(look.font({.style = TextStyle::headline}));
    layout->addWidget(title);
    const RenameFolderRequest& asked = m_flow.request();
    // A request that carries a journal shows the folder the journal started from; otherwise the
    // folder asked for.
    QLabel* folder = plainLabel(asked.journal ? asked.journal->from : asked.folder);
    folder->setFont(look.font({.style = TextStyle::caption, .monospaced = true}));
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(folder);
    m_name->setAccessibleName(QStringLiteral("New name"));
    m_name->setPlaceholderText(QStringLiteral("New name"));
    // A resumed rename asks for no new name, so the field is hidden for good: redraw only enables
    // or disables it.
    m_name->setVisible(!asked.resumes());
    layout->addWidget(m_name);
    m_state->setWordWrap(true);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* state = new QHBoxLayout;
    state->setSpacing(look.rem(8));
    state->addWidget(m_spinner, 0, Qt::AlignTop);
    state->addWidget(m_stateSymbol, 0, Qt::AlignTop);
    state->addWidget(m_state, 1);
    layout->addLayout(state);
    m_holders->setWordWrap(true);
    auto* holders = new QHBoxLayout;
    holders->setSpacing(look.rem(6));
    holders->addWidget(m_holdersSymbol, 0, Qt::AlignTop);
    holders->addWidget(m_holders, 1);
    layout->addLayout(holders);
    layout->addWidget(m_close);
    layout->addWidget(m_checkAgain, 0, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {m_cancel, m_rename, m_done}) {
        // Return in the name field must not start a rename.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // textEdited reports typing only. The setText below therefore does not come back to the flow
    // as an edit.
    connect(m_name, &QLineEdit::textEdited, &m_flow, &FolderRenameFlow::setName);
    connect(m_close, &QCheckBox::clicked, &m_flow, &FolderRenameFlow::setCloseSessions);
    connect(m_checkAgain, &QPushButton::clicked, &m_flow, &FolderRenameFlow::check);
    connect(m_cancel, &QPushButton::clicked, this, &RenameFolderSheet::reject);
    connect(m_rename, &QPushButton::clicked, &m_flow, &FolderRenameFlow::rename);
    connect(m_done, &QPushButton::clicked, this, &Sheet::finish);
    connect(&m_flow, &FolderRenameFlow::changed, this, &RenameFolderSheet::redraw);
    connect(&m_flow, &FolderRenameFlow::ended, this, &RenameFolderSheet::ended);
    // The flow starts after the connections, so that no signal it sends is missed. The explicit
    // redraw below covers a start that sends none.
    m_flow.start();
    m_name->setText(m_flow.name());
    redraw();
}

// The order of the branches is their precedence: outcome, running step, resumed request, problem,
// plan. A flow that has both a plan and a problem shows the problem alone.
void RenameFolderSheet::redraw()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const auto& outcome = m_flow.outcome();
    const auto& plan = m_flow.plan();
    const auto problem = m_flow.problem();
    QString text;
    QString symbol;
    bool spinning = false;
    QColor colour = theme.textMuted();
    if (outcome) {
        text = outcome->message;
        symbol = outcome->done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.octagon.fill");
        colour = outcome->done ? theme.statusOK() : theme.statusError();
    } else if (m_flow.running()) {
        text = m_flow.step();
        spinning = true;
    } else if (m_flow.request().resumes()) {
        // A resumed request that neither runs nor has ended shows an empty line, without symbol or
        // spinner.
        text.clear();
    } else if (problem) {
        text = *problem;
        symbol = QStringLiteral("exclamationmark.triangle.fill");
        colour = theme.statusError();
    } else if (plan) {
        text = QStringLiteral("Sites: ") + plan->sites.join(QStringLiteral(", ")) + u'\n'
               + FolderRenamePlan::downtimeWarning;
        colour = theme.primaryText();
    } else {
        // Neither a plan nor a problem is there yet, so the check has not answered.
        text = QStringLiteral("Checking…");
        spinning = true;
    }
    const QFont font = look.font({.style = outcome ? TextStyle::body : TextStyle::caption});
    m_state->setText(text);
    m_state->setFont(font);
    m_state->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
    m_spinner->setVisible(spinning);
    showSymbol(m_stateSymbol, symbol, colour, font);
    // The plan is tested before its holders are read; the later conditions keep the same order, as
    // there may be no plan.
    const bool inUse = !outcome && !m_flow.running() && !problem && plan && !plan->holders.isEmpty();
    const QFont caption = look.font({.style = TextStyle::caption});
    m_holders->setVisible(inUse);
    m_holders->setText(inUse ? QStringLiteral("In use by: ") + plan->holders.join(QStringLiteral(", ")) : QString());
    m_holders->setFont(caption);
    m_holders->setStyleSheet(QStringLiteral("color: %1;").arg(theme.statusWarn().name(QColor::HexArgb)));
    showSymbol(m_holdersSymbol, inUse ? QStringLiteral("exclamationmark.triangle") : QString(), theme.statusWarn(),
               caption);
    // True while the user can still change the request; a resumed one never gets here.
    const bool form = !outcome && !m_flow.running() && !m_flow.request().resumes();
    m_name->setEnabled(form);
    // Closing is offered only when each holder can be closed. With three holders of which two are
    // closable, the box stays hidden.
    m_close->setVisible(form && plan && !plan->holders.isEmpty()
                        && plan->closableHolders.size() == plan->holders.size());
    // setChecked emits no clicked, so copying the flow's value back cannot loop into
    // setCloseSessions.
    m_close->setChecked(m_flow.closeSessions());
    m_checkAgain->setVisible(form && (problem || (plan && !plan->holders.isEmpty())));
    m_cancel->setVisible(!outcome);
    // Cancel stays in sight but dead during the work, in line with reject, which then does
    // nothing.
    m_cancel->setEnabled(!m_flow.running());
    m_rename->setVisible(!outcome && !m_flow.request().resumes());
    m_rename->setEnabled(m_flow.canRename() && !m_flow.running());
    m_done->setVisible(outcome.has_value());
    m_done->setDefault(outcome.has_value());
}

// An empty name hides the label. Otherwise the pixmap is drawn as high as a line of the given
// font, at the pixel ratio of the sheet's screen.
void RenameFolderSheet::showSymbol(QLabel* symbol, const QString& name, const QColor& tint, const QFont& font)
{
    symbol->setVisible(!name.isEmpty());
    if (!name.isEmpty())
        symbol->setPixmap(Icons::pixmap(name, tint, QFontMetrics(font).height(), devicePixelRatioF()));
}

void RenameFolderSheet::reject()
{
    // Not while the folder is being moved: the sheet shows how it ends.
    if (!m_flow.running())
        finish();
}
