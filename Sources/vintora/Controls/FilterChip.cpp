/*
 * Builds the chip's font, size and colours from the current look, again whenever it is toggled or
 * the look changes.
 */
#include "vintora/Controls/FilterChip.h"

#include "vintora/Theme/Look.h"

FilterChip::FilterChip(const QString& label, QWidget* parent)
    : QToolButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    // Takes focus on a click as well as by Tab.
    setFocusPolicy(Qt::StrongFocus);
    // Also fires when code changes the checked state, so the colours follow setChecked() too.
    connect(this, &QToolButton::toggled, this, &FilterChip::restyle);
    Look::shared().watch(this, [this] { restyle(); });
}

void FilterChip::restyle()
{
    Look& look = Look::shared();
    const Theme theme = look.theme();
    setFont(look.font({.style = TextStyle::callout, .weight = QFont::Medium}));
    const ControlSize size = scaledControlSize(ControlSize::small, look.scale());
    // While on, the chip is white on the accent; while off, it uses the theme's chip colours.
    const QColor fill = isChecked() ? theme.accent() : theme.colour(ThemeToken::chipBg);
    const QColor text = isChecked() ? QColor(Qt::white) : theme.colour(ThemeToken::chipText);
    // The radius is half the control height, which rounds the ends: a height of 20 gives 10.
    setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                                 " padding: 0 %5px; min-height: %6px; }")
                      .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb),
                           theme.colour(ThemeToken::fieldBorder).name(QColor::HexArgb))
                      .arg(controlHeight(size) / 2)
                      .arg(controlPadding(size))
                      .arg(controlHeight(size)));
}
