#include "vintora/Status/ServerControlPopover.h"

#include "VintoraCore/Sites/ApacheStatusMonitor.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Status/ServerControl.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* styled(QLabel* label, const QFont& font, const QColor& colour)
{
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
    return label;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

} // namespace

ServerControlPopover::ServerControlPopover(ApacheStatusMonitor& monitor, ServerControl& control, Dialogs& dialogs,
                                           QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_monitor(monitor)
    , m_control(control)
    , m_dialogs(dialogs)
    , m_layout(new QVBoxLayout(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(QStringLiteral("Apache Server"));
    // A popup is a window of its own and takes no font from the window it opens over.
    followTextScale(this);
    connect(&m_monitor, &ApacheStatusMonitor::changed, this, &ServerControlPopover::redraw);
    connect(&m_control, &ServerControl::changed, this, &ServerControlPopover::redraw);
    m_control.opened();
    redraw();
}

ServerControlPopover::~ServerControlPopover()
{
    m_control.closed();
}

void ServerControlPopover::redraw()
{
    clearLayout(m_layout);
    const Look& look = Look::shared();
    setFixedWidth(look.rem(320));
    m_layout->setContentsMargins(look.rem(16), look.rem(16), look.rem(16), look.rem(16));
    m_layout->setSpacing(look.rem(12));
    m_layout->addWidget(styled(plainLabel(QStringLiteral("Apache Server")), look.font({.style = TextStyle::headline}),
                               look.theme().primaryText()));
    addStates();
    addButtons();
    addLog();
    // A wrapped label asks for the height of one line unless told the width it wraps at.
    const int textWidth = look.rem(320) - 2 * look.rem(16);
    for (QLabel* label : findChildren<QLabel*>())
        if (label->wordWrap())
            label->setMinimumHeight(label->heightForWidth(textWidth));
    adjustSize();
    // Widgets added to a popup on screen show themselves a moment later, and only then count.
    QMetaObject::invokeMethod(this, &QWidget::adjustSize, Qt::QueuedConnection);
}

void ServerControlPopover::addStates()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const QFont strong = look.font({.style = TextStyle::subheadline, .weight = QFont::DemiBold});
    const QFont caption = look.font({.style = TextStyle::caption});
    const QFont code = look.font({.style = TextStyle::caption, .monospaced = true});
    if (const auto& account = m_monitor.otherAccountLive()) {
        auto* live = new QHBoxLayout;
        auto* symbol = new QLabel;
        symbol->setPixmap(
            Icons::pixmap(u"person.2.fill", theme.statusWarn(), QFontMetrics(strong).height(), devicePixelRatioF()));
        live->addWidget(symbol, 0, Qt::AlignTop);
        live->addWidget(styled(plainLabel(*account + QStringLiteral("'s sites are live")), strong, theme.statusWarn()),
                        1);
        m_layout->addLayout(live);
        m_layout->addWidget(styled(plainLabel(QStringLiteral("Apache serves one account's sites at a time. Yours go "
                                                             "live when this account is in front, or now with Use My "
                                                             "Sites.")),
                                   caption, theme.textMuted()));
        QPushButton* take = textButton(QStringLiteral("Use My Sites…"));
        take->setEnabled(!m_control.busy());
        take->setDefault(true);
        // The question closes the panel: the control asks it and carries the answer out.
        connect(take, &QPushButton::clicked, this,
                [this, account = *account] { m_control.confirmTakeOver(&m_dialogs, account); });
        m_layout->addWidget(take, 0, Qt::AlignLeft);
        m_layout->addWidget(divider());
    }
    if (const auto& failure = m_monitor.configFailure()) {
        m_layout->addWidget(
            styled(plainLabel(QStringLiteral("Apache rejected the config")), strong, theme.statusError()));
        QLabel* summary = styled(plainLabel(failure->summary), code, theme.textMuted());
        summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_layout->addWidget(summary);
        for (const QString& hint : failure->hints)
            m_layout->addWidget(styled(plainLabel(QStringLiteral("• ") + hint), caption, theme.textMuted()));
        QPushButton* recheck = textButton(QStringLiteral("Re-check Config"));
        connect(recheck, &QPushButton::clicked, &m_monitor, &ApacheStatusMonitor::refreshDiagnosis);
        m_layout->addWidget(recheck, 0, Qt::AlignLeft);
        m_layout->addWidget(divider());
    }
    if (m_monitor.systemApacheConflict()) {
        m_layout->addWidget(
            styled(plainLabel(QStringLiteral("macOS built-in Apache is running")), strong, theme.statusWarn()));
        m_layout->addWidget(
            styled(plainLabel(QStringLiteral("It takes port 80 and serves \"It works!\" instead of your "
                                             "sites. macOS updates can re-enable it.")),
                   caption, theme.textMuted()));
        QPushButton* disable = textButton(QStringLiteral("Disable macOS Apache"));
        disable->setEnabled(!m_control.busy());
        connect(disable, &QPushButton::clicked, this, [this] { m_control.disableSystemApache(); });
        m_layout->addWidget(disable, 0, Qt::AlignLeft);
        m_layout->addWidget(divider());
    }
}

void ServerControlPopover::addButtons()
{
    const Look& look = Look::shared();
    auto* buttons = new QHBoxLayout;
    QPushButton* restart = textButton(QStringLiteral("Restart"));
    restart->setEnabled(!m_control.busy());
    connect(restart, &QPushButton::clicked, this, [this] { m_control.runApacheCommand(QStringLiteral("restart")); });
    buttons->addWidget(restart);
    if (const auto second = secondVerb(m_control.services().config(), m_monitor.isRunning())) {
        QPushButton* other = textButton(second->title);
        other->setEnabled(!m_control.busy());
        connect(other, &QPushButton::clicked, this, [this, verb = second->verb] { m_control.runApacheCommand(verb); });
        buttons->addWidget(other);
    }
    buttons->addStretch();
    m_layout->addLayout(buttons);
    if (const auto& error = m_control.actionError()) {
        QLabel* shown =
            styled(plainLabel(*error), look.font({.style = TextStyle::caption}), look.theme().statusError());
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_layout->addWidget(shown);
    }
}

void ServerControlPopover::addLog()
{
    if (m_control.errorLog().isEmpty())
        return;
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    m_layout->addWidget(divider());
    m_layout->addWidget(
        styled(plainLabel(QStringLiteral("Recent log")), look.font({.style = TextStyle::caption}), theme.textMuted()));
    auto* log = new QPlainTextEdit(m_control.errorLog());
    log->setReadOnly(true);
    log->setFont(look.font({.style = TextStyle::caption, .monospaced = true}));
    log->setFixedHeight(look.rem(80));
    log->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border-radius: %2px; }")
                           .arg(theme.canvas().name(QColor::HexArgb))
                           .arg(look.rem(4)));
    m_layout->addWidget(log);
}
