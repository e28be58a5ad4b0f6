#include "vintora/Detail/RenameFolderSheet.h"

#include "vintora/Forms/WidgetParts.h"
#include "vintora/Theme/Look.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RenameFolderSheet::RenameFolderSheet(QWidget* window, RenameFolderRequest request, FolderRenameFlow::Services services)
    : Sheet(window, false)
    , m_flow(std::move(request), std::move(services))
    , m_name(new QLineEdit)
    , m_state(plainLabel())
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
    QLabel* folder = plainLabel(asked.journal ? asked.journal->from : asked.folder);
    folder->setFont(look.font({.style = TextStyle::caption, .monospaced = true}));
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(folder);
    m_name->setAccessibleName(QStringLiteral("New name"));
    m_name->setPlaceholderText(QStringLiteral("New name"));
    m_name->setVisible(!asked.resumes());
    layout->addWidget(m_name);
    m_state->setWordWrap(true);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_state);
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
    connect(m_name, &QLineEdit::textEdited, &m_flow, &FolderRenameFlow::setName);
    connect(m_close, &QCheckBox::clicked, &m_flow, &FolderRenameFlow::setCloseSessions);
    connect(m_checkAgain, &QPushButton::clicked, &m_flow, &FolderRenameFlow::check);
    connect(m_cancel, &QPushButton::clicked, this, &RenameFolderSheet::reject);
    connect(m_rename, &QPushButton::clicked, &m_flow, &FolderRenameFlow::rename);
    connect(m_done, &QPushButton::clicked, this, &Sheet::finish);
    connect(&m_flow, &FolderRenameFlow::changed, this, &RenameFolderSheet::redraw);
    connect(&m_flow, &FolderRenameFlow::ended, this, &RenameFolderSheet::ended);
    m_flow.start();
    m_name->setText(m_flow.name());
    redraw();
}

void RenameFolderSheet::redraw()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const auto& outcome = m_flow.outcome();
    const auto& plan = m_flow.plan();
    const auto problem = m_flow.problem();
    QString text;
    QColor colour = theme.textMuted();
    if (outcome) {
        text = outcome->message;
        colour = outcome->done ? theme.statusOK() : theme.statusError();
    } else if (m_flow.running()) {
        text = m_flow.step();
    } else if (m_flow.request().resumes()) {
        text.clear();
    } else if (problem) {
        text = *problem;
        colour = theme.statusError();
    } else if (plan) {
        text = QStringLiteral("Sites: ") + plan->sites.join(QStringLiteral(", ")) + u'\n'
               + FolderRenamePlan::downtimeWarning;
        if (!plan->holders.isEmpty())
            text += QStringLiteral("\nIn use by: ") + plan->holders.join(QStringLiteral(", "));
        colour = theme.primaryText();
    } else {
        text = QStringLiteral("Checking…");
    }
    m_state->setText(text);
    m_state->setFont(look.font({.style = outcome ? TextStyle::body : TextStyle::caption}));
    m_state->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
    const bool form = !outcome && !m_flow.running() && !m_flow.request().resumes();
    m_name->setEnabled(form);
    m_close->setVisible(form && plan && !plan->holders.isEmpty()
                        && plan->closableHolders.size() == plan->holders.size());
    m_close->setChecked(m_flow.closeSessions());
    m_checkAgain->setVisible(form && (problem || (plan && !plan->holders.isEmpty())));
    m_cancel->setVisible(!outcome);
    m_cancel->setEnabled(!m_flow.running());
    m_rename->setVisible(!outcome && !m_flow.request().resumes());
    m_rename->setEnabled(m_flow.canRename() && !m_flow.running());
    m_done->setVisible(outcome.has_value());
    m_done->setDefault(outcome.has_value());
}

void RenameFolderSheet::reject()
{
    // Not while the folder is being moved: the sheet shows how it ends.
    if (!m_flow.running())
        finish();
}
