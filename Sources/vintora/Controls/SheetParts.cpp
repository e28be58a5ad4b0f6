#include "vintora/Controls/SheetParts.h"

#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMetaObject>
#include <QPushButton>

namespace {

QColor colourOf(const Theme& theme, std::optional<ThemeToken> colour)
{
    return colour ? theme.colour(*colour) : theme.primaryText();
}

void fitNow(QWidget* sheet, int width)
{
    QLayout* layout = sheet->layout();
    layout->invalidate();
    layout->activate();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->sizeHint().height();
    sheet->setFixedSize(width, std::max(height, layout->totalMinimumSize().height()));
}

} // namespace

QLabel* styledLabel(const QString& text, TextLook look, std::optional<ThemeToken> colour)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    Look::shared().watch(label, [label, look, colour] {
        label->setFont(Look::shared().font(look));
        label->setStyleSheet(
            QStringLiteral("color: %1;").arg(colourOf(Look::shared().theme(), colour).name(QColor::HexArgb)));
    });
    return label;
}

QWidget* symbolLabel(QStringView symbol, const QString& text, TextLook look, std::optional<ThemeToken> colour,
                     std::optional<ThemeToken> symbolColour)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("icon"));
    QLabel* label = styledLabel(text, look, colour);
    label->setObjectName(QStringLiteral("text"));
    label->setWordWrap(true);
    // The symbol sits beside the first line, however many lines the text wraps to.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    Look::shared().watch(
        row, [row, icon, layout, name = symbol.toString(), look, tint = symbolColour ? symbolColour : colour] {
            const Look& shared = Look::shared();
            layout->setSpacing(shared.rem(6));
            const int side = QFontMetrics(shared.font(look)).height();
            icon->setPixmap(Icons::pixmap(name, colourOf(shared.theme(), tint), side, row->devicePixelRatioF()));
        });
    return row;
}

QLabel* symbolLabelText(const QWidget* row)
{
    return row->findChild<QLabel*>(QStringLiteral("text"), Qt::FindDirectChildrenOnly);
}

QPushButton* prominentButton(const QString& title)
{
    auto* button = new QPushButton(title);
    Look::shared().watch(button, [button] {
        const Theme theme = Look::shared().theme();
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px;"
                                             " padding: %4px %5px; }"
                                             "QPushButton:disabled { background: %6; }")
                                  .arg(theme.accent().name(QColor::HexArgb),
                                       theme.colour(ThemeToken::rowSelectedText).name(QColor::HexArgb))
                                  .arg(Look::shared().rem(5))
                                  .arg(Look::shared().rem(4))
                                  .arg(Look::shared().rem(12))
                                  .arg(theme.textMuted().name(QColor::HexArgb)));
    });
    return button;
}

void fitToWidth(QWidget* sheet, int width)
{
    fitNow(sheet, width);
    // Widgets just added to a sheet on screen show themselves a moment later, and only then count.
    QMetaObject::invokeMethod(sheet, [sheet, width] { fitNow(sheet, width); }, Qt::QueuedConnection);
}
