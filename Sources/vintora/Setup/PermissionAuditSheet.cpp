#include "vintora/Setup/PermissionAuditSheet.h"

#include "VintoraCore/Support/Background.h"
#include "vintora/Controls/Scrolling.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Controls/Spinner.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

PermissionAuditSheet::PermissionAuditSheet(QList<PermissionFinding> findings, Done onDone, QWidget* window,
                                           PermissionFixServices services)
    : Sheet(window)
    , m_findings(std::move(findings))
    , m_onDone(std::move(onDone))
    , m_services(std::move(services))
    , m_errorRow(symbolLabel(u"exclamationmark.triangle", {}, {.style = TextStyle::caption, .monospaced = true},
                             ThemeToken::statusError))
    , m_error(symbolLabelText(m_errorRow))
    , m_close(new QPushButton(QStringLiteral("Close")))
    , m_fix(new QPushButton)
    , m_fixFace(new QStackedWidget)
{
    setWindowTitle(QStringLiteral("Ownership Issues"));
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    for (const PermissionFinding& finding : m_findings)
        rows->addWidget(findingRow(finding));
    rows->addStretch();
    QScrollArea* scroll = scrolling(list);

    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorRow->hide();

    // The fix button shows a spinner in place of its title while it works.
    auto* face = new QHBoxLayout(m_fix);
    face->setContentsMargins(0, 0, 0, 0);
    m_fixFace->addWidget(new Spinner);
    m_fixFace->setAttribute(Qt::WA_TransparentForMouseEvents);
    face->addWidget(m_fixFace, 0, Qt::AlignCenter);
    m_fix->setText(QStringLiteral("Fix All"));
    m_fix->setDefault(true);
    m_fixFace->hide();
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &Sheet::finish);
    connect(m_fix, &QPushButton::clicked, this, [this] { fixAll(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    buttons->addWidget(m_fix);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(styledLabel(QStringLiteral("Ownership Issues"), {.style = TextStyle::headline}));
    QLabel* intro = styledLabel(QStringLiteral("These files/directories aren't owned by your user account. Apache "
                                               "may be unable to write to them."),
                                {.style = TextStyle::caption}, ThemeToken::textMuted);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_errorRow);
    layout->addLayout(buttons);
    Look::shared().watch(this, [this, layout, rows, scroll] {
        const Look& look = Look::shared();
        layout->setSpacing(look.rem(12));
        rows->setSpacing(look.rem(2));
        scroll->setMinimumHeight(look.rem(200));
        setFixedSize(look.rem(520), look.rem(380));
    });
}

QWidget* PermissionAuditSheet::findingRow(const PermissionFinding& finding)
{
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    auto* heading = new QHBoxLayout;
    heading->addWidget(styledLabel(finding.domain, {.weight = QFont::Medium}));
    heading->addWidget(
        styledLabel(PermissionFinding::kindName(finding.kind), {.style = TextStyle::caption}, ThemeToken::textMuted));
    heading->addStretch();
    heading->addWidget(styledLabel(finding.currentOwner + QStringLiteral(" → ") + finding.expectedOwner,
                                   {.style = TextStyle::caption, .monospaced = true}));
    layout->addLayout(heading);
    QLabel* path = styledLabel(finding.path, {.style = TextStyle::caption2, .monospaced = true}, ThemeToken::textMuted);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(path);
    Look::shared().watch(row, [layout] {
        const int gap = Look::shared().rem(2);
        layout->setSpacing(gap);
        layout->setContentsMargins(0, gap, 0, gap);
    });
    return row;
}

void PermissionAuditSheet::reject()
{
    if (!m_fixing)
        Sheet::reject();
}

void PermissionAuditSheet::setFixing(bool fixing)
{
    m_fixing = fixing;
    m_close->setEnabled(!fixing);
    m_fix->setEnabled(!fixing);
    m_fix->setText(fixing ? QString() : QStringLiteral("Fix All"));
    m_fixFace->setVisible(fixing);
}

QCoro::Task<> PermissionAuditSheet::fixAll()
{
    setFixing(true);
    m_errorRow->hide();
    QPointer<PermissionAuditSheet> self(this);
    const auto outcome =
        co_await background([findings = m_findings, services = m_services] { return fixFindings(findings, services); });
    if (!self)
        co_return;
    setFixing(false);
    if (outcome.error) {
        m_error->setText(*outcome.error);
        m_errorRow->show();
        co_return;
    }
    m_onDone(outcome.report.value_or(QString()), outcome.reportIsFailure);
    finish();
}
