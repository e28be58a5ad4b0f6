/*
 * Draws one row of the sidebar from the roles its index holds, and answers how high it is and
 * which help belongs under the pointer. paint narrows the row with rowArea and picks the drawing
 * by kindRole. For a site, siteRowParts works out where the parts stand; both paint and helpAt go
 * through it, so help answers for the place where a part was drawn. sizeHint adds up its heights
 * separately, repeating the gaps of the drawing functions, so a gap changed in one must change in
 * the other.
 */
#include "vintora/MainWindow/SidebarDelegate.h"

#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

struct Fonts {
    QFont name;
    QFont caption;
    QFont path;
};

Fonts fontsFor(const Look& look, bool groupRow)
{
    return {look.font({.style = TextStyle::body, .weight = groupRow ? QFont::DemiBold : QFont::Medium}),
            look.font({.style = TextStyle::caption}), look.font({.style = TextStyle::caption, .monospaced = true})};
}

// `baseline` is where the letters stand, not the top of the line, so callers add the font's ascent
// to a top edge. The font and pen set here stay on the painter afterwards.
void paintLine(QPainter* painter, const QFont& font, const QColor& colour, int x, int baseline, const QString& text,
               int width, Qt::TextElideMode elide = Qt::ElideRight)
{
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(QPoint(x, baseline), QFontMetrics(font).elidedText(text, elide, width));
}

// The row inside the list's margins; members of a group stand indented under it.
QRect rowArea(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const Look& look = Look::shared();
    // With rem(n) equal to n, a row 240 wide at x 0 runs from 8 to 231, and an indented site's
    // from 22 to 231. The right edge stays, so sizes line up inside and outside groups.
    QRect area = option.rect.adjusted(look.rem(8), 0, -look.rem(8), 0);
    if (index.data(SidebarDelegate::kindRole).toInt() == SidebarDelegate::site
        && index.data(SidebarDelegate::indentedRole).toBool())
        area.setLeft(area.left() + look.rem(14));
    return area;
}

QFont sizeFont()
{
    return Look::shared().font({.style = TextStyle::caption});
}

QFont markFont()
{
    return Look::shared().font({.style = TextStyle::caption2});
}

// The size column at the trailing edge: the mark, then the size; at least 58 wide so that sizes line up. Empty while
// the row has no size.
QRect sizeArea(const QRect& area, const QModelIndex& index)
{
    const QString size = index.data(SidebarDelegate::sizeRole).toString();
    // Callers test the result with isEmpty() and then give the text the full width of the row.
    if (size.isEmpty())
        return {};
    const Look& look = Look::shared();
    const bool marked = !index.data(SidebarDelegate::sizeSymbolRole).toString().isEmpty();
    const int mark = marked ? QFontMetrics(markFont()).height() + look.rem(3) : 0;
    // A mark of 12 with its gap of 3 beside a size 40 wide needs 55, so the column stays at 58;
    // beside a size 50 wide it grows to 65.
    const int width = std::max(look.rem(58), mark + QFontMetrics(sizeFont()).horizontalAdvance(size));
    const int right = area.right() - look.rem(4);
    return {right - width, area.top(), width, area.height()};
}

void paintSize(QPainter* painter, const QRect& column, const QModelIndex& index, const QColor& colour)
{
    if (column.isEmpty())
        return;
    const Look& look = Look::shared();
    const QString size = index.data(SidebarDelegate::sizeRole).toString();
    const QFontMetrics metrics(sizeFont());
    // The text is pushed to the right edge of the column, so any spare width falls on the left,
    // where the mark goes.
    const int textLeft = column.right() - metrics.horizontalAdvance(size);
    paintLine(painter, sizeFont(), colour, textLeft, column.center().y() - metrics.height() / 2 + metrics.ascent(),
              size, column.width());
    const QString symbol = index.data(SidebarDelegate::sizeSymbolRole).toString();
    // For a symbol without an icon the size is still drawn, and the room that sizeArea kept for
    // the mark stays blank.
    if (symbol.isEmpty() || !Icons::exists(symbol))
        return;
    // This must be the same measure that sizeArea set aside for the mark, or the mark would leave
    // its column.
    const int side = QFontMetrics(markFont()).height();
    painter->drawPixmap(QRect(textLeft - look.rem(3) - side, column.center().y() - side / 2, side, side),
                        Icons::pixmap(symbol, colour, side, painter->device()->devicePixelRatioF()));
}

// A group row: a chevron that points down while open, the status dot, the name and the summary beneath.
void paintGroup(QPainter* painter, const QRect& area, const QModelIndex& index)
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const Fonts fonts = fontsFor(look, true);
    const qreal ratio = painter->device()->devicePixelRatioF();
    const int side = look.rem(12);
    const QRect chevron(area.left() + look.rem(6), area.center().y() - side / 2, side, side);
    // The origin moves to the chevron's centre so that the turn keeps it in place. The restore
    // below ends both; without it the dot and the text would be drawn shifted and turned.
    painter->save();
    painter->translate(chevron.center());
    if (index.data(SidebarDelegate::expandedRole).toBool())
        painter->rotate(90);
    painter->drawPixmap(QRect(-side / 2, -side / 2, side, side),
                        Icons::pixmap(u"chevron.right", theme.textMuted(), side, ratio));
    painter->restore();

    const int dot = look.rem(8);
    const int dotLeft = chevron.right() + look.rem(8);
    painter->setPen(Qt::NoPen);
    // The role carries a ThemeToken as an int, so the model picks the meaning and the theme the
    // colour.
    painter->setBrush(theme.colour(static_cast<ThemeToken>(index.data(SidebarDelegate::dotRole).toInt())));
    painter->drawEllipse(QRect(dotLeft, area.center().y() - dot / 2, dot, dot));

    const int left = dotLeft + dot + look.rem(8);
    const QRect size = sizeArea(area, index);
    // The text ends 8 before the size column, or 4 before the row's edge when there is no size.
    // The size itself is drawn by paint, after this function.
    const int width = (size.isEmpty() ? area.right() - look.rem(4) : size.left() - look.rem(8)) - left;
    const QFontMetrics name(fonts.name);
    const QFontMetrics caption(fonts.caption);
    // Both lines and their gap are centred as one block: heights of 18, 2 and 14 make 34, so with
    // the centre at 22 the name starts at 5.
    const int top = area.center().y() - (name.height() + look.rem(2) + caption.height()) / 2;
    paintLine(painter, fonts.name, theme.primaryText(), left, top + name.ascent(), index.data().toString(), width);
    paintLine(painter, fonts.caption, theme.textMuted(), left, top + name.height() + look.rem(2) + caption.ascent(),
              index.data(SidebarDelegate::captionRole).toString(), width);
}

// A host outside the managed block: lined up with the sites' names, its note or clash, and its folder.
void paintUnmanaged(QPainter* painter, const QRect& area, const QModelIndex& index)
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const Fonts fonts = fontsFor(look, false);
    const qreal ratio = painter->device()->devicePixelRatioF();
    // The 6, 12 and 8 are the inset, mark and gap of a site row; the mark's place is left blank
    // here.
    const int left = area.left() + look.rem(6) + look.rem(12) + look.rem(8);
    const int width = area.right() - left - look.rem(4);
    const QFontMetrics name(fonts.name);
    const QFontMetrics caption(fonts.caption);
    const QFontMetrics path(fonts.path);
    const QString folder = index.data(SidebarDelegate::pathRole).toString();
    // The folder's line counts only when there is a folder, so a host without one keeps its two
    // lines centred.
    const int height = name.height() + look.rem(2) + caption.height() + (folder.isEmpty() ? 0 : path.height());
    const int top = area.center().y() - height / 2;

    const bool ssl = index.data(SidebarDelegate::sslRole).toBool();
    const int lock = look.rem(10);
    // Room for the lock is kept back with or without SSL. The name is shortened here, ahead of
    // drawing, because the lock's place depends on the width that is really shown.
    const QString shown = name.elidedText(index.data().toString(), Qt::ElideRight, width - lock - look.rem(5));
    paintLine(painter, fonts.name, theme.primaryText(), left, top + name.ascent(), shown, width);
    if (ssl) {
        const int after = left + name.horizontalAdvance(shown) + look.rem(5);
        painter->drawPixmap(QRect(after, top + (name.height() - lock) / 2, lock, lock),
                            Icons::pixmap(u"lock.fill", theme.textMuted(), lock, ratio));
    }
    int y = top + name.height() + look.rem(2);
    const bool clash = index.data(SidebarDelegate::clashRole).toBool();
    int captionLeft = left;
    if (clash) {
        const int mark = caption.height() - look.rem(2);
        painter->drawPixmap(QRect(left, y + (caption.height() - mark) / 2, mark, mark),
                            Icons::pixmap(u"exclamationmark.triangle.fill", theme.statusWarn(), mark, ratio));
        // The caption starts after the triangle, and its width is taken from the new start, so it
        // still ends 4 before the edge.
        captionLeft += mark + look.rem(4);
    }
    paintLine(painter, fonts.caption, clash ? theme.statusWarn() : theme.textMuted(), captionLeft, y + caption.ascent(),
              index.data(SidebarDelegate::captionRole).toString(), area.right() - captionLeft - look.rem(4));
    y += caption.height();
    // Cutting the middle keeps both the start of the path and the last folder readable.
    if (!folder.isEmpty())
        paintLine(painter, fonts.path, theme.textMuted(), left, y + path.ascent(), folder, width, Qt::ElideMiddle);
}

// The standard word that a search found nothing, centred in the list.
void paintPlaceholder(QPainter* painter, const QRect& area, const QModelIndex& index)
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const QFont title = look.font({.style = TextStyle::title3, .weight = QFont::DemiBold});
    const QFont caption = look.font({.style = TextStyle::callout});
    const QFontMetrics titleMetrics(title);
    painter->setFont(title);
    painter->setPen(theme.primaryText());
    // The title hangs from the top of the row, not from its centre, and sizeHint counts the same
    // 24 above it.
    const QRect titleArea(area.left(), area.top() + look.rem(24), area.width(), titleMetrics.height());
    painter->drawText(titleArea, Qt::AlignHCenter | Qt::AlignTop,
                      titleMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, area.width()));
    painter->setFont(caption);
    painter->setPen(theme.textMuted());
    // The caption wraps instead of being cut short; sizeHint leaves three lines for it.
    painter->drawText(QRect(area.left(), titleArea.bottom() + look.rem(6), area.width(), area.height()),
                      Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                      index.data(SidebarDelegate::captionRole).toString());
}

// Where the parts of a site row stand, for drawing it and for the help of each part.
struct SiteRowParts {
    QRect mark;
    // Left edge of both text lines; `top` is the upper edge of the name.
    int textLeft = 0;
    int top = 0;
    // The text's width, left of the size column.
    int width = 0;
    // Stays empty for a site without SSL, which paintSite reads as the sign to write the port
    // instead.
    QRect lock;
    QRect secondLine;
    QRect size;
};

// siteRowParts measures with this font and paintSite draws with it; if the two differed, the lock
// would no longer stand right after the name.
QFont nameFont()
{
    return Look::shared().font({.style = TextStyle::body, .weight = QFont::Medium});
}

QFont pathFont()
{
    return Look::shared().font({.style = TextStyle::caption, .monospaced = true});
}

SiteRowParts siteRowParts(const QRect& area, const QModelIndex& index)
{
    // The order matters: the size column limits the text's width, that width decides where the
    // name is cut, and the cut name decides where the lock stands.
    const Look& look = Look::shared();
    SiteRowParts parts;
    const int markSide = look.rem(12);
    parts.mark = QRect(area.left() + look.rem(6), area.center().y() - markSide / 2, markSide, markSide);
    parts.textLeft = parts.mark.right() + look.rem(8);
    parts.size = sizeArea(area, index);
    const int textRight = parts.size.isEmpty() ? area.right() - look.rem(4) : parts.size.left() - look.rem(8);
    // With rem(n) equal to n and an area from 8 to 231, the mark takes 14 to 25 and the text
    // starts at 33. A size column 58 wide starts at 169, so the text ends at 161 and is 128 wide;
    // without a size it is 194 wide.
    parts.width = textRight - parts.textLeft;
    const QFontMetrics name(nameFont());
    const QFontMetrics path(pathFont());
    parts.top = area.center().y() - (name.height() + look.rem(2) + path.height()) / 2;
    if (index.data(SidebarDelegate::sslRole).toBool()) {
        const int lock = look.rem(10);
        const QString shown =
            name.elidedText(index.data().toString(), Qt::ElideRight, parts.width - lock - look.rem(5));
        parts.lock = QRect(parts.textLeft + name.horizontalAdvance(shown) + look.rem(5),
                           parts.top + (name.height() - lock) / 2, lock, lock);
    }
    parts.secondLine = QRect(parts.textLeft, parts.top + name.height() + look.rem(2), parts.width, path.height());
    return parts;
}

// A site row: the status mark, the name with its lock or port, the folder or the missing-folder line, the size.
void paintSite(QPainter* painter, const SiteRowParts& parts, const QModelIndex& index, bool selected)
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const qreal ratio = painter->device()->devicePixelRatioF();
    const bool missing = index.data(SidebarDelegate::missingRole).toBool();
    const bool offloaded = index.data(SidebarDelegate::offloadedRole).toBool();
    // The opacity counts only on a selected row, where it thins the selection's text colour;
    // elsewhere the muted colour is returned as it is.
    const auto faded = [&](qreal opacity) {
        QColor colour = theme.rowSelectedText();
        colour.setAlphaF(opacity);
        return selected ? colour : theme.textMuted();
    };
    // A missing folder takes precedence when both flags are set: its triangle and error colour
    // replace the drive mark.
    if (missing || offloaded) {
        const QColor tint = selected ? theme.rowSelectedText() : missing ? theme.statusError() : theme.accent();
        painter->drawPixmap(parts.mark,
                            Icons::pixmap(missing ? u"exclamationmark.triangle.fill" : u"externaldrive.fill", tint,
                                          parts.mark.width(), ratio));
    } else {
        // The 1 added below makes up for center() rounding down on an even side: a mark from 14 to
        // 25 has its centre at 19, so a dot of 8 runs from 16 to 23, two pixels from either end.
        const int dot = look.rem(8);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.statusOK());
        painter->drawEllipse(
            QRect(parts.mark.center().x() - dot / 2 + 1, parts.mark.center().y() - dot / 2 + 1, dot, dot));
    }

    const QFontMetrics name(nameFont());
    const QFontMetrics path(pathFont());
    const QString port = parts.lock.isEmpty() ? QStringLiteral(":80") : QString();
    const int portWidth = port.isEmpty() ? parts.lock.width() : path.horizontalAdvance(port);
    // With a lock this is the same sum as in siteRowParts, so the name is cut at the same letter
    // and ends just before the lock. Change both together.
    const QString shownName =
        name.elidedText(index.data().toString(), Qt::ElideRight, parts.width - portWidth - look.rem(5));
    paintLine(painter, nameFont(), selected ? theme.rowSelectedText() : theme.primaryText(), parts.textLeft,
              parts.top + name.ascent(), shownName, parts.width);
    if (!parts.lock.isEmpty())
        painter->drawPixmap(parts.lock, Icons::pixmap(u"lock.fill", faded(0.75), parts.lock.width(), ratio));
    else
        paintLine(painter, pathFont(), faded(0.75), parts.textLeft + name.horizontalAdvance(shownName) + look.rem(5),
                  parts.top + name.ascent(), port, portWidth);

    // Taken from the path font for both kinds of second line, so "Missing folder" stands at the
    // same height as a path would, though its font differs.
    const int baseline = parts.secondLine.top() + path.ascent();
    if (missing) {
        const QColor colour = selected ? theme.rowSelectedText() : theme.statusError();
        const int side = path.height() - look.rem(2);
        painter->drawPixmap(QRect(parts.textLeft, parts.secondLine.top() + (path.height() - side) / 2, side, side),
                            Icons::pixmap(u"exclamationmark.triangle.fill", colour, side, ratio));
        const int left = parts.textLeft + side + look.rem(4);
        // The width is what the triangle leaves: with the text from 33, 128 wide, and a triangle
        // of 12, the words start at 49 and have 112.
        paintLine(painter, look.font({.style = TextStyle::caption}), colour, left, baseline,
                  QStringLiteral("Missing folder"), parts.textLeft + parts.width - left);
    } else {
        paintLine(painter, pathFont(), faded(0.8), parts.textLeft, baseline,
                  index.data(SidebarDelegate::pathRole).toString(), parts.width, Qt::ElideMiddle);
    }
    paintSize(painter, parts.size, index, faded(0.85));
}

} // namespace

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Look& look = Look::shared();
    const Theme theme = look.theme();
    // Fonts, pens and brushes are changed freely below, so each return must restore first, or the
    // view's painter would carry them into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect area = rowArea(option, index);
    const int kind = index.data(kindRole).toInt();
    // The three functions share one signature, which lets the kind choose between them. These rows
    // and headers return before the selection is looked at, so only what falls through shows it.
    if (kind == group || kind == unmanaged || kind == placeholder) {
        (kind == group ? paintGroup : kind == unmanaged ? paintUnmanaged : paintPlaceholder)(painter, area, index);
        if (kind == group)
            paintSize(painter, sizeArea(area, index), index, theme.textMuted());
        painter->restore();
        return;
    }
    if (kind == header) {
        painter->setFont(look.font({.style = TextStyle::caption, .weight = QFont::DemiBold}));
        painter->setPen(theme.colour(ThemeToken::sectionLabel));
        // The label sits near the bottom of its row, which puts the spare height above it and sets
        // it apart from the section before.
        painter->drawText(area.adjusted(look.rem(4), 0, 0, -look.rem(3)), Qt::AlignLeft | Qt::AlignBottom,
                          index.data().toString());
        painter->restore();
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    // The fill goes down before the site's parts, since it would cover them otherwise.
    if (selected) {
        QPainterPath fill;
        fill.addRoundedRect(area, look.rem(6), look.rem(6));
        painter->fillPath(fill, theme.rowSelected());
    }
    paintSite(painter, siteRowParts(area, index), index, selected);
    painter->restore();
}

SidebarDelegate::SidebarDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
    // Line heights are measured when the look is reported, not at each size request, so sizeHint
    // needs no fonts. Passing `this` ties the callback to the delegate.
    Look::shared().watch(this, [this] {
        const Look& look = Look::shared();
        const auto height = [&look](TextStyle style) { return QFontMetrics(look.font({.style = style})).height(); };
        m_lines = {.body = height(TextStyle::body),
                   .caption = height(TextStyle::caption),
                   .title3 = height(TextStyle::title3),
                   .callout = height(TextStyle::callout)};
    });
}

bool SidebarDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString help = helpAt(option, index, event->pos());
    // Where no part has help of its own, the base class decides, and it shows the index's ordinary
    // tooltip if it has one.
    if (help.isEmpty())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), help.toHtmlEscaped(), view);
    return true;
}

QString SidebarDelegate::helpAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& at)
{
    const QRect area = rowArea(option, index);
    const int kind = index.data(kindRole).toInt();
    // A group offers help on its size alone. Without a size the area is empty and contains no
    // point, so the answer is an empty string.
    if (kind == group)
        return sizeArea(area, index).contains(at) ? index.data(sizeHelpRole).toString() : QString();
    if (kind != site)
        return {};
    const SiteRowParts parts = siteRowParts(area, index);
    if (parts.size.contains(at))
        return index.data(sizeHelpRole).toString();
    // The lock's rectangle is empty for a site without SSL, so this never matches there and the
    // port gets no help.
    if (parts.lock.contains(at))
        return QStringLiteral("HTTPS (port 443)");
    // The second line counts over the full text width, also to the right of a short path. It gives
    // the full path, which the row may show cut.
    if (parts.secondLine.contains(at))
        return index.data(missingRole).toBool()
                   ? QStringLiteral("Document root not found: ") + index.data(fullPathRole).toString()
                   : index.data(fullPathRole).toString();
    return {};
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const Look& look = Look::shared();
    // The 2 is the gap between the lines and the 12 is spare height, split evenly because the text
    // is centred: lines of 18 and 14 give a row of 46, with 6 above and below.
    const int row = m_lines.body + m_lines.caption + look.rem(2) + look.rem(12);
    switch (index.data(kindRole).toInt()) {
    case header:
        return {look.rem(200), m_lines.caption + look.rem(14)};
    case placeholder:
        // The 24 and the 6 are the gaps that paintPlaceholder leaves above and below the title.
        return {look.rem(200), look.rem(24) + m_lines.title3 + look.rem(6) + 3 * m_lines.callout};
    case unmanaged:
        // The third line is added under the same condition as in paintUnmanaged, a folder that is
        // not empty.
        return {look.rem(200), row + (index.data(pathRole).toString().isEmpty() ? 0 : m_lines.caption)};
    default:
        return {look.rem(200), row};
    }
}
