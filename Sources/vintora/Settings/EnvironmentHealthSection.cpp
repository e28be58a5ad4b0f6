#include "vintora/Settings/EnvironmentHealthSection.h"

#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Setup/LiveHealthReport.h"
#include "VintoraCore/Support/Background.h"
#include "vintora/Controls/Card.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Controls/Spinner.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QList<HealthCheck> currentHealthReport()
{
    EnvironmentStore::shared().reload();
    return liveHealthReport(PHPCatalog::load());
}

EnvironmentHealthSection::EnvironmentHealthSection(std::function<QList<HealthCheck>()> report, QWidget* parent)
    : QWidget(parent)
    , m_report(std::move(report))
    , m_spinner(new Spinner)
    , m_recheck(new QPushButton(QStringLiteral("Re-check")))
    , m_empty(styledLabel({}, {.style = TextStyle::caption}, ThemeToken::textMuted))
    , m_rows(new QVBoxLayout)
{
    frameAsCard(*this, QStringLiteral("Card"), ThemeToken::canvas, 8);
    auto* header = new QHBoxLayout;
    header->addWidget(styledLabel(QStringLiteral("Environment Health"), {.weight = QFont::Medium}));
    header->addStretch();
    header->addWidget(m_spinner);
    header->addWidget(m_recheck);
    connect(m_recheck, &QPushButton::clicked, this, [this] { recheck(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_empty);
    layout->addLayout(m_rows);
    Look::shared().watch(this, [layout] { layout->setSpacing(Look::shared().rem(10)); });
    refresh();
}

void EnvironmentHealthSection::showEvent(QShowEvent* event)
{
    if (!m_checking)
        recheck();
    QWidget::showEvent(event);
}

QCoro::Task<> EnvironmentHealthSection::recheck()
{
    m_checking = true;
    refresh();
    QPointer<EnvironmentHealthSection> self(this);
    const auto checks = co_await background(m_report);
    if (!self)
        co_return;
    m_checks = checks;
    m_checking = false;
    refresh();
}

void EnvironmentHealthSection::refresh()
{
    m_spinner->setVisible(m_checking);
    m_recheck->setEnabled(!m_checking);
    m_empty->setText(m_checking ? QStringLiteral("Checking...") : QStringLiteral("Not checked yet."));
    m_empty->setVisible(m_checks.isEmpty());
    if (m_checking && !m_checks.isEmpty())
        return;
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Look& look = Look::shared();
    for (const HealthCheck& check : m_checks) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(look.rem(6));
        auto* icon = new QLabel;
        const QColor tint = check.ok ? look.theme().statusOK() : look.theme().statusError();
        icon->setPixmap(Icons::pixmap(check.ok ? u"checkmark.circle.fill" : u"xmark.circle.fill", tint,
                                      QFontMetrics(look.font({.style = TextStyle::caption})).height(),
                                      devicePixelRatioF()));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(look.rem(2));
        texts->addWidget(styledLabel(check.title, {.style = TextStyle::caption, .weight = QFont::Medium}));
        QLabel* detail = styledLabel(check.detail, {.style = TextStyle::caption2}, ThemeToken::textMuted);
        detail->setWordWrap(true);
        detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(detail);
        line->addWidget(icon, 0, Qt::AlignTop);
        line->addLayout(texts, 1);
        m_rows->addWidget(row);
    }
}
