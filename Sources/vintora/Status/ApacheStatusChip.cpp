#include "vintora/Status/ApacheStatusChip.h"

#include "VintoraCore/Sites/ApacheStatusMonitor.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Status/ServerControl.h"
#include "vintora/Status/ServerControlPopover.h"
#include "vintora/Theme/Look.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr double dotSize = 7;
constexpr double spacing = 5;
constexpr double horizontalPadding = 10;
constexpr double verticalPadding = 5;

TextLook chipText()
{
    return {.style = TextStyle::subheadline};
}

} // namespace

ApacheStatusReading ApacheStatusReading::of(const ApacheStatusMonitor& monitor)
{
    const auto& failure = monitor.configFailure();
    return {.failureSummary = failure ? std::optional(failure->summary) : std::nullopt,
            .systemApacheConflict = monitor.systemApacheConflict(),
            .otherAccountLive = monitor.otherAccountLive().has_value(),
            .isRunning = monitor.isRunning(),
            .lastReloadAgo = monitor.lastReloadAgo()};
}

ApacheChipLook chipLook(const ApacheStatusReading& reading)
{
    const auto state = [&](const char* label, ThemeToken dot) {
        return ApacheChipLook{.label = QString::fromUtf8(label), .dot = dot};
    };
    ApacheChipLook look = reading.failureSummary         ? state("Apache config error", ThemeToken::statusError)
                          : reading.systemApacheConflict ? state("Port 80 conflict", ThemeToken::statusWarn)
                          : reading.otherAccountLive ? state("Another account's sites are live", ThemeToken::statusWarn)
                          : reading.isRunning        ? state("Apache running", ThemeToken::statusOK)
                                                     : state("Apache stopped", ThemeToken::statusError);
    if (reading.lastReloadAgo)
        look.suffix = QStringLiteral("· ") + *reading.lastReloadAgo;
    look.help = reading.failureSummary.value_or(QString());
    return look;
}

ApacheStatusChip::ApacheStatusChip(ApacheStatusMonitor& monitor, Dialogs& dialogs, QWidget* parent)
    : QAbstractButton(parent)
    , m_monitor(monitor)
    , m_dialogs(dialogs)
    , m_control(new ServerControl(ServerControl::Services::live(), this))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(&m_monitor, &ApacheStatusMonitor::changed, this, &ApacheStatusChip::refresh);
    connect(this, &QAbstractButton::clicked, this, &ApacheStatusChip::togglePopover);
    Look::shared().watch(this, [this] {
        setFont(Look::shared().font(chipText(), this));
        updateGeometry();
        update();
    });
    refresh();
}

void ApacheStatusChip::togglePopover()
{
    if (m_popover) {
        m_popover->close();
        return;
    }
    m_popover = new ServerControlPopover(m_monitor, *m_control, m_dialogs, this);
    m_popover->adjustSize();
    placeBelow(m_popover, this);
    m_popover->show();
}

void ApacheStatusChip::refresh()
{
    m_look = chipLook(ApacheStatusReading::of(m_monitor));
    setToolTip(m_look.help.toHtmlEscaped());
    setAccessibleName(m_look.suffix ? m_look.label + QLatin1Char(' ') + *m_look.suffix : m_look.label);
    updateGeometry();
    update();
}

QSize ApacheStatusChip::sizeHint() const
{
    const Look& look = Look::shared();
    const QFontMetrics metrics(font());
    int width = look.rem(horizontalPadding, this) * 2 + look.rem(dotSize, this) + look.rem(spacing, this)
                + metrics.horizontalAdvance(m_look.label);
    if (m_look.suffix)
        width += look.rem(spacing, this) + metrics.horizontalAdvance(*m_look.suffix);
    return {width, metrics.height() + look.rem(verticalPadding, this) * 2};
}

void ApacheStatusChip::paintEvent(QPaintEvent*)
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        painter.setPen(QPen(theme.accent(), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0, height() / 2.0);
    }
    const int dot = look.rem(dotSize, this);
    int x = look.rem(horizontalPadding, this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colour(m_look.dot));
    painter.drawEllipse(QRectF(x, (height() - dot) / 2.0, dot, dot));
    x += dot + look.rem(spacing, this);

    const QFontMetrics metrics(font());
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.setPen(theme.primaryText());
    painter.drawText(x, baseline, m_look.label);
    if (m_look.suffix) {
        x += metrics.horizontalAdvance(m_look.label) + look.rem(spacing, this);
        painter.setPen(theme.textMuted());
        painter.drawText(x, baseline, *m_look.suffix);
    }
}
