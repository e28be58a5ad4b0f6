#include "vintora/Setup/SetupBanner.h"

#include "VintoraCore/Setup/StackCheck.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

QColor withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

} // namespace

SetupBanner::SetupBanner(QWidget* parent)
    : QWidget(parent)
    , m_text(styledLabel({}, {.style = TextStyle::callout}))
{
    auto* symbol = new QLabel;
    // A narrow window or large text wraps the sentence rather than cutting it off.
    m_text->setWordWrap(true);
    QPushButton* resume = prominentButton(QStringLiteral("Continue Setup…"));
    connect(resume, &QPushButton::clicked, this, &SetupBanner::continueRequested);
    auto* row = new QHBoxLayout(this);
    row->addWidget(symbol);
    row->addWidget(m_text, 1);
    row->addWidget(resume);
    Look::shared().watch(this, [this, row, symbol] {
        const Look& look = Look::shared();
        const int edge = look.rem(10);
        row->setContentsMargins(edge, edge, edge, edge);
        row->setSpacing(look.rem(10));
        const int side = QFontMetrics(look.font({.style = TextStyle::callout})).height();
        symbol->setPixmap(
            Icons::pixmap(u"exclamationmark.triangle", look.theme().statusWarn(), side, devicePixelRatioF()));
        update();
    });
}

void SetupBanner::setMissing(const QList<RecipeStep>& missing)
{
    m_text->setText(StackCheck::bannerText(missing));
    setAccessibleName(m_text->text());
}

QString SetupBanner::text() const
{
    return m_text->text();
}

void SetupBanner::paintEvent(QPaintEvent*)
{
    const QColor warn = Look::shared().theme().statusWarn();
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(warn, 0.08));
    const QColor hairline = withOpacity(warn, 0.3);
    painter.fillRect(QRect(0, 0, width(), 1), hairline);
    painter.fillRect(QRect(0, height() - 1, width(), 1), hairline);
}
