#include "vintora/Forms/SpacedPathCaption.h"

#include "vintora/Controls/WidgetParts.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SpacedPathCaption::SpacedPathCaption(QWidget* parent)
    : QWidget(parent)
    , m_symbol(new QLabel)
    , m_warning(plainLabel(SpacedPath::warning))
    , m_suggestion(plainLabel())
    , m_rename(textButton(QStringLiteral("Rename…")))
{
    m_warning->setWordWrap(true);
    m_suggestion->setWordWrap(true);
    m_suggestion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_warning);
    texts->addWidget(m_suggestion);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(m_rename, 0, Qt::AlignTop);
    connect(m_rename, &QPushButton::clicked, this, [this] { emit renameRequested(m_path); });
    Look::shared().watch(this, [this] { restyle(); });
    hide();
}

void SpacedPathCaption::present(const std::optional<SpacedPathNudge>& nudge, bool offerRename)
{
    setVisible(nudge.has_value());
    if (!nudge)
        return;
    m_path = nudge->path;
    m_suggestion->setText(QStringLiteral("Suggested: ") + nudge->suggestion);
    m_rename->setVisible(offerRename && nudge->renamable);
}

void SpacedPathCaption::restyle()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const QFont caption = look.font({.style = TextStyle::caption});
    m_warning->setFont(caption);
    m_suggestion->setFont(caption);
    m_warning->setStyleSheet(QStringLiteral("color: %1;").arg(theme.statusWarn().name(QColor::HexArgb)));
    m_suggestion->setStyleSheet(QStringLiteral("color: %1;").arg(theme.textMuted().name(QColor::HexArgb)));
    const int size = QFontMetrics(caption).height();
    m_symbol->setPixmap(Icons::pixmap(u"exclamationmark.triangle", theme.statusWarn(), size, devicePixelRatioF()));
}
