#include "vintora/Controls/StepState.h"

#include "vintora/Controls/Spinner.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

struct Mark {
    QStringView symbol;
    ThemeToken tint;
    const char* name;
};

Mark markOf(StepState::Kind kind)
{
    switch (kind) {
    case StepState::Kind::failed:
        return {u"xmark.circle.fill", ThemeToken::statusError, "Failed"};
    case StepState::Kind::pending:
        return {u"circle", ThemeToken::textMuted, "Pending"};
    case StepState::Kind::running:
        return {{}, ThemeToken::textMuted, "Running"};
    case StepState::Kind::skipped:
        return {u"checkmark.circle", ThemeToken::textMuted, "Already done"};
    case StepState::Kind::done:
        return {u"checkmark.circle.fill", ThemeToken::statusOK, "Done"};
    }
    return {u"circle", ThemeToken::textMuted, "Pending"};
}

} // namespace

StepStateIcon::StepStateIcon(QWidget* parent)
    : QWidget(parent)
    , m_symbol(new QLabel)
    , m_spinner(new Spinner)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_symbol);
    layout->addWidget(m_spinner);
    Look::shared().watch(this, [this] { restyle(); });
}

void StepStateIcon::setState(const StepState& state)
{
    if (state == m_state)
        return;
    m_state = state;
    restyle();
}

void StepStateIcon::restyle()
{
    const Look& look = Look::shared();
    const Mark mark = markOf(m_state.kind);
    const bool running = m_state.kind == StepState::Kind::running;
    m_spinner->setVisible(running);
    m_symbol->setVisible(!running);
    const int side = look.rem(14);
    m_symbol->setFixedSize(side, side);
    if (!running)
        m_symbol->setPixmap(Icons::pixmap(mark.symbol, look.theme().colour(mark.tint), side, devicePixelRatioF()));
    setAccessibleName(QString::fromUtf8(mark.name));
}
