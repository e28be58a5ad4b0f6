#include "vintora-helper/Views/RecentSiteRow.h"

#include "vintora-helper/Views/HelperIcons.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// Each button's place, counted from the row's right edge, so that the buttons stay there in a wider menu.
constexpr int buttonRight[] = {84, 58, 32};
constexpr QSize buttonSize{22, 20};
constexpr int labelLeft = 21;
constexpr int labelWidthAtRest = 150;

struct ButtonLook {
    const char16_t* symbol;
    const char16_t* tip;
};
constexpr ButtonLook looks[] = {
    {u"safari", u"Open in Browser"}, {u"folder", u"Open in Finder"}, {u"terminal", u"Open in Terminal"}};

} // namespace

RecentSiteRow::RecentSiteRow(QUrl link, std::optional<QString> folder, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_link(std::move(link))
    , m_folder(std::move(folder))
    , m_actions(std::move(actions))
    , m_label(m_link.host().isEmpty() ? m_link.toString() : m_link.host())
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(24);
    setMinimumWidth(260);
    setToolTip(m_link.toString());
    setAccessibleName(m_label);
    const QColor text = palette().color(QPalette::Text);
    const QColor disabled = palette().color(QPalette::Disabled, QPalette::Text);
    const std::function<void()> triggers[] = {[this] { openBrowser(); }, [this] { openFinder(); },
                                              [this] { openTerminal(); }};
    for (int index = 0; index < 3; ++index) {
        auto* button = new QToolButton(this);
        const QString tip = QString::fromUtf16(looks[index].tip);
        button->setAutoRaise(true);
        button->setIcon(HelperIcons::icon(looks[index].symbol, text, disabled));
        button->setIconSize({16, 16});
        button->setFixedSize(buttonSize);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setEnabled(index == 0 || m_folder.has_value());
        connect(button, &QToolButton::clicked, this, triggers[index]);
        m_buttons.append(button);
    }
    resize(260, 24);
    place();
}

QToolButton* RecentSiteRow::button(int index) const
{
    return m_buttons.value(index);
}

void RecentSiteRow::place()
{
    for (int index = 0; index < m_buttons.size(); ++index)
        m_buttons[index]->move(width() - buttonRight[index], 2);
}

void RecentSiteRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void RecentSiteRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_hovering) {
        QColor fill = palette().color(QPalette::Text);
        fill.setAlphaF(0.08);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(5, 1, -5, -1), 4, 4);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape, fill);
    }
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(QApplication::font("QMenu"));
    const QRect area(labelLeft, 4, labelWidthAtRest + width() - 260, 17);
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(m_label, Qt::ElideMiddle, area.width()));
}

void RecentSiteRow::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    update();
}

void RecentSiteRow::leaveEvent(QEvent*)
{
    m_hovering = false;
    update();
}

void RecentSiteRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        openBrowser();
}

void RecentSiteRow::closeMenu()
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* menu = qobject_cast<QMenu*>(widget))
            menu->close();
    }
}

void RecentSiteRow::openBrowser()
{
    closeMenu();
    m_actions.openLink(m_link);
}

void RecentSiteRow::openFinder()
{
    if (!m_folder)
        return;
    closeMenu();
    m_actions.openFolder(*m_folder);
}

void RecentSiteRow::openTerminal()
{
    if (!m_folder)
        return;
    closeMenu();
    m_actions.openTerminal(*m_folder);
}
