/*
 * Picks how much text a row of tool buttons shows from the width it is given. Each resize measures
 * the compactions from the widest down and applies the first that fits. The size hints use the
 * same measurement, so the preferred width has every title and the minimum has none.
 */
#include "vintora/Controls/AdaptiveButtonRow.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QToolButton>

namespace {

Qt::ToolButtonStyle styleFor(bool secondary, AdaptiveButtonRow::Compaction compaction)
{
    const bool iconOnly =
        compaction == AdaptiveButtonRow::iconsOnly || (secondary && compaction == AdaptiveButtonRow::secondaryIcons);
    return iconOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon;
}

} // namespace

AdaptiveButtonRow::AdaptiveButtonRow(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The titled buttons must not hold the row open: the row decides what fits.
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AdaptiveButtonRow::addButton(QToolButton* button, bool secondary)
{
    button->setParent(this);
    button->setToolButtonStyle(styleFor(secondary, m_compaction));
    // Gives screen readers a name that does not depend on the title being visible; a name set by
    // the caller is kept.
    if (button->accessibleName().isEmpty())
        button->setAccessibleName(button->text());
    m_buttons.append({button, secondary});
    m_layout->addWidget(button);
    // The new button changes both size hints, so the parent layout has to ask for them again.
    updateGeometry();
}

int AdaptiveButtonRow::widthAt(Compaction compaction) const
{
    // Three buttons have two gaps; qMax keeps an empty row at 0 instead of a negative gap.
    int width = m_layout->spacing() * qMax<int>(0, static_cast<int>(m_buttons.size()) - 1);
    for (const Entry& entry : m_buttons) {
        // Measures a throwaway button with the same look, so the real ones keep their style while
        // other compactions are tried.
        QToolButton probe;
        probe.setFont(entry.button->font());
        probe.setText(entry.button->text());
        probe.setIcon(entry.button->icon());
        probe.setIconSize(entry.button->iconSize());
        probe.setStyleSheet(entry.button->styleSheet());
        probe.setToolButtonStyle(styleFor(entry.secondary, compaction));
        width += probe.sizeHint().width();
    }
    return width;
}

QSize AdaptiveButtonRow::sizeHint() const
{
    return {widthAt(full), QWidget::sizeHint().height()};
}

QSize AdaptiveButtonRow::minimumSizeHint() const
{
    return {widthAt(iconsOnly), QWidget::minimumSizeHint().height()};
}

void AdaptiveButtonRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int offered = event->size().width();
    // The fallback when neither wider form fits. If full needs 400 and secondaryIcons 300, an
    // offer of 320 gives secondaryIcons and 250 gives iconsOnly.
    Compaction chosen = iconsOnly;
    for (const Compaction candidate : {full, secondaryIcons}) {
        if (widthAt(candidate) <= offered) {
            chosen = candidate;
            break;
        }
    }
    apply(chosen);
}

void AdaptiveButtonRow::apply(Compaction compaction)
{
    if (compaction == m_compaction)
        return;
    m_compaction = compaction;
    for (const Entry& entry : m_buttons)
        entry.button->setToolButtonStyle(styleFor(entry.secondary, compaction));
}
