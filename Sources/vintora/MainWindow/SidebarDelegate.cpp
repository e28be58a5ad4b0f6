#include "vintora/MainWindow/SidebarDelegate.h"

#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QPainter>
#include <QPainterPath>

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

void paintLine(QPainter* painter, const QFont& font, const QColor& colour, int x, int baseline, const QString& text,
               int width, Qt::TextElideMode elide = Qt::ElideRight)
{
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(QPoint(x, baseline), QFontMetrics(font).elidedText(text, elide, width));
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
    painter->setBrush(theme.colour(static_cast<ThemeToken>(index.data(SidebarDelegate::dotRole).toInt())));
    painter->drawEllipse(QRect(dotLeft, area.center().y() - dot / 2, dot, dot));

    const int left = dotLeft + dot + look.rem(8);
    const int width = area.right() - left - look.rem(4);
    const QFontMetrics name(fonts.name);
    const QFontMetrics caption(fonts.caption);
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
    const int left = area.left() + look.rem(6) + look.rem(12) + look.rem(8);
    const int width = area.right() - left - look.rem(4);
    const QFontMetrics name(fonts.name);
    const QFontMetrics caption(fonts.caption);
    const QFontMetrics path(fonts.path);
    const QString folder = index.data(SidebarDelegate::pathRole).toString();
    const int height = name.height() + look.rem(2) + caption.height() + (folder.isEmpty() ? 0 : path.height());
    const int top = area.center().y() - height / 2;

    const bool ssl = index.data(SidebarDelegate::sslRole).toBool();
    const int lock = look.rem(10);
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
        captionLeft += mark + look.rem(4);
    }
    paintLine(painter, fonts.caption, clash ? theme.statusWarn() : theme.textMuted(), captionLeft, y + caption.ascent(),
              index.data(SidebarDelegate::captionRole).toString(), area.right() - captionLeft - look.rem(4));
    y += caption.height();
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
    const QRect titleArea(area.left(), area.top() + look.rem(24), area.width(), titleMetrics.height());
    painter->drawText(titleArea, Qt::AlignHCenter | Qt::AlignTop,
                      titleMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, area.width()));
    painter->setFont(caption);
    painter->setPen(theme.textMuted());
    painter->drawText(QRect(area.left(), titleArea.bottom() + look.rem(6), area.width(), area.height()),
                      Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                      index.data(SidebarDelegate::captionRole).toString());
}

} // namespace

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Look& look = Look::shared();
    const Theme theme = look.theme();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QRect area = option.rect.adjusted(look.rem(8), 0, -look.rem(8), 0);
    const int kind = index.data(kindRole).toInt();
    if (kind == group || kind == unmanaged || kind == placeholder) {
        (kind == group ? paintGroup : kind == unmanaged ? paintUnmanaged : paintPlaceholder)(painter, area, index);
        painter->restore();
        return;
    }
    if (index.data(indentedRole).toBool())
        area.setLeft(area.left() + look.rem(14));
    if (kind == header) {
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

SidebarDelegate::SidebarDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
    Look::shared().watch(this, [this] {
        const Look& look = Look::shared();
        const auto height = [&look](TextStyle style) { return QFontMetrics(look.font({.style = style})).height(); };
        m_lines = {.body = height(TextStyle::body),
                   .caption = height(TextStyle::caption),
                   .title3 = height(TextStyle::title3),
                   .callout = height(TextStyle::callout)};
    });
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const Look& look = Look::shared();
    const int row = m_lines.body + m_lines.caption + look.rem(2) + look.rem(12);
    switch (index.data(kindRole).toInt()) {
    case header:
        return {look.rem(200), m_lines.caption + look.rem(14)};
    case placeholder:
        return {look.rem(200), look.rem(24) + m_lines.title3 + look.rem(6) + 3 * m_lines.callout};
    case unmanaged:
        return {look.rem(200), row + (index.data(pathRole).toString().isEmpty() ? 0 : m_lines.caption)};
    default:
        return {look.rem(200), row};
    }
}
