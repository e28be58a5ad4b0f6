#include "vintora/Controls/WidgetParts.h"

#include "vintora/Theme/Look.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// The title of a check box, wrapped over as many lines as it needs; a click on it clicks the box.
class CheckTitle : public QLabel {
public:
    CheckTitle(const QString& text, QCheckBox* box)
        : QLabel(text)
        , m_box(box)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setBuddy(box);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_box->isEnabled())
            m_box->click();
    }

private:
    QCheckBox* m_box;
};

} // namespace

QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* sectionHeader(const QString& text)
{
    QLabel* header = plainLabel(text);
    header->setAccessibleName(text);
    Look::shared().watch(header, [header] {
        const Look& look = Look::shared();
        header->setFont(look.font({.style = TextStyle::subheadline, .weight = QFont::DemiBold}));
        header->setStyleSheet(QStringLiteral("color: %1;").arg(look.theme().textMuted().name(QColor::HexArgb)));
    });
    return header;
}

QColor withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

QPushButton* textButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setAccessibleName(QString(title).remove(u'&'));
    return button;
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of sight at once: until it is deleted it would still be drawn where the layout last put it.
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

QWidget* wrappingCheckRow(QCheckBox* box, const QString& title)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    box->setAccessibleName(title);
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addWidget(new CheckTitle(title, box), 1);
    return row;
}

void followTextScale(QWidget* widget)
{
    Look::shared().watch(widget, [widget] { widget->setFont(Look::shared().font({})); });
}

void placeBelow(QWidget* popup, const QWidget* anchor)
{
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - popup->width())));
    }
    popup->move(at);
}
