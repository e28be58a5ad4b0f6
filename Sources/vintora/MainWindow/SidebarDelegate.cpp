#include "vintora/MainWindow/SidebarDelegate.h"

#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QPainter>
#include <QPainterPath>

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Look& look = Look::shared();
    const Theme theme = look.theme();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect area = option.rect.adjusted(look.rem(8), 0, -look.rem(8), 0);
    if (index.data(kindRole).toInt() == header) {
        painter->setFont(look.font({.style = TextStyle::caption, .weight = QFont::DemiBold}));
        painter->setPen(theme.colour(ThemeToken::sectionLabel));
        painter->drawText(area.adjusted(look.rem(4), 0, 0, -look.rem(3)), Qt::AlignLeft | Qt::AlignBottom,
                          index.data().toString());
        painter->restore();
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        QPainterPath fill;
        fill.addRoundedRect(area, look.rem(6), look.rem(6));
        painter->fillPath(fill, theme.rowSelected());
    }
    const bool missing = index.data(missingRole).toBool();
    const bool offloaded = index.data(offloadedRole).toBool();
    const QColor onRow = selected ? theme.rowSelectedText() : theme.primaryText();
    const QColor muted = selected ? theme.rowSelectedText() : theme.textMuted();

    const int markSide = look.rem(12);
    const QRect mark(area.left() + look.rem(6), area.center().y() - markSide / 2, markSide, markSide);
    if (missing || offloaded) {
        const QColor tint = selected ? theme.rowSelectedText() : missing ? theme.statusError() : theme.accent();
        painter->drawPixmap(mark, Icons::pixmap(missing ? u"exclamationmark.triangle.fill" : u"externaldrive.fill",
                                                tint, markSide, painter->device()->devicePixelRatioF()));
    } else {
        const int dot = look.rem(8);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.statusOK());
        painter->drawEllipse(QRect(mark.center().x() - dot / 2 + 1, mark.center().y() - dot / 2 + 1, dot, dot));
    }

    const int textLeft = mark.right() + look.rem(8);
    const QFont nameFont = look.font({.style = TextStyle::body, .weight = QFont::Medium});
    const QFont captionFont = look.font({.style = TextStyle::caption, .monospaced = true});
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics captionMetrics(captionFont);
    const int top = area.center().y() - (nameMetrics.height() + look.rem(2) + captionMetrics.height()) / 2;
    const int width = area.right() - textLeft - look.rem(4);

    const QString name = index.data().toString();
    const QString port = index.data(sslRole).toBool() ? QString() : QStringLiteral(":80");
    const int portWidth = port.isEmpty() ? look.rem(10) : captionMetrics.horizontalAdvance(port);
    const QString shownName = nameMetrics.elidedText(name, Qt::ElideRight, width - portWidth - look.rem(5));
    painter->setFont(nameFont);
    painter->setPen(onRow);
    painter->drawText(QPoint(textLeft, top + nameMetrics.ascent()), shownName);
    const int afterName = textLeft + nameMetrics.horizontalAdvance(shownName) + look.rem(5);
    if (port.isEmpty()) {
        const int lock = look.rem(10);
        painter->drawPixmap(QRect(afterName, top + (nameMetrics.height() - lock) / 2, lock, lock),
                            Icons::pixmap(u"lock.fill", muted, lock, painter->device()->devicePixelRatioF()));
    } else {
        painter->setFont(captionFont);
        painter->setPen(muted);
        painter->drawText(QPoint(afterName, top + nameMetrics.ascent()), port);
    }

    const int secondLine = top + nameMetrics.height() + look.rem(2) + captionMetrics.ascent();
    painter->setFont(captionFont);
    if (missing) {
        painter->setPen(selected ? theme.rowSelectedText() : theme.statusError());
        painter->drawText(QPoint(textLeft, secondLine), QStringLiteral("Missing folder"));
    } else {
        painter->setPen(muted);
        painter->drawText(QPoint(textLeft, secondLine),
                          captionMetrics.elidedText(index.data(pathRole).toString(), Qt::ElideMiddle, width));
    }
    painter->restore();
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    Look& look = Look::shared();
    if (index.data(kindRole).toInt() == header)
        return {look.rem(200), QFontMetrics(look.font({.style = TextStyle::caption})).height() + look.rem(14)};
    const int lines = QFontMetrics(look.font({.style = TextStyle::body})).height()
                      + QFontMetrics(look.font({.style = TextStyle::caption})).height();
    return {look.rem(200), lines + look.rem(2) + look.rem(12)};
}
