#include "vintora/Settings/OpcacheSection.h"

#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/Background.h"
#include "vintora/Controls/Card.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Controls/Spinner.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr TextLook caption{.style = TextStyle::caption};

bool anyIn(const QList<PHPOpcache::Version>& versions, std::initializer_list<PHPOpcache::State::Kind> kinds)
{
    return std::ranges::any_of(
        versions, [&](const auto& version) { return std::ranges::find(kinds, version.state.kind) != kinds.end(); });
}

} // namespace

OpcacheServices OpcacheServices::live()
{
    const auto restart = [] { ConfigFileManager::shared().restartApache(); };
    return {.versions = [] { return PHPOpcache::shared().versions(); },
            .recommendedMB = PHPOpcache::shared().recommendedMB(),
            .enlarge = [restart] { PHPOpcache::shared().apply(restart); },
            .useDefault = [restart] { PHPOpcache::shared().remove(restart); }};
}

QString opcacheRow(const PHPOpcache::Version& version)
{
    const QString size = version.memoryMB ? QString::number(*version.memoryMB) + QStringLiteral(" MB, ") : QString();
    return QStringLiteral("PHP ") + version.version + QStringLiteral(": ") + size + version.state.summary();
}

bool canEnlarge(const QList<PHPOpcache::Version>& versions)
{
    return anyIn(versions, {PHPOpcache::State::Kind::outdated, PHPOpcache::State::Kind::notSet});
}

bool canUseDefault(const QList<PHPOpcache::Version>& versions)
{
    return anyIn(versions, {PHPOpcache::State::Kind::applied, PHPOpcache::State::Kind::outdated});
}

OpcacheSection::OpcacheSection(OpcacheServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_spinner(new Spinner)
    , m_useDefault(new QPushButton(QStringLiteral("Use Default")))
    , m_enlarge(new QPushButton(QStringLiteral("Enlarge")))
    , m_rows(new QVBoxLayout)
    , m_errorLine(styledLabel({}, caption, ThemeToken::statusError))
{
    frameAsCard(*this, QStringLiteral("Card"), ThemeToken::canvas, 8);
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLine->setWordWrap(true);
    auto* header = new QHBoxLayout;
    header->addWidget(styledLabel(QStringLiteral("PHP Opcache"), {.weight = QFont::Medium}));
    header->addStretch();
    header->addWidget(m_spinner);
    header->addWidget(m_useDefault);
    header->addWidget(m_enlarge);
    connect(m_enlarge, &QPushButton::clicked, this, [this] { run(m_services.enlarge); });
    connect(m_useDefault, &QPushButton::clicked, this, [this] { run(m_services.useDefault); });
    QLabel* explanation = styledLabel(
        QStringLiteral("All sites on Apache's PHP share one opcache. With many sites the default fills up and pages "
                       "get slow when you switch between them. %1 MB suits this Mac; memory is used only as needed. "
                       "Sizes you set yourself are left alone.")
            .arg(m_services.recommendedMB),
        caption, ThemeToken::textMuted);
    explanation->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(m_rows);
    layout->addWidget(m_errorLine);
    layout->addWidget(explanation);
    Look::shared().watch(this, [layout] { layout->setSpacing(Look::shared().rem(10)); });
    refresh();
}

void OpcacheSection::showEvent(QShowEvent* event)
{
    load();
    QWidget::showEvent(event);
}

QCoro::Task<> OpcacheSection::load()
{
    QPointer<OpcacheSection> self(this);
    const auto versions = co_await background(m_services.versions);
    if (!self)
        co_return;
    m_versions = versions;
    refresh();
}

QCoro::Task<> OpcacheSection::run(std::function<void()> change)
{
    m_working = true;
    m_error.reset();
    refresh();
    QPointer<OpcacheSection> self(this);
    std::optional<QString> failure;
    try {
        co_await background(change);
    } catch (const Error& error) {
        failure = error.message();
    }
    const auto versions = co_await background(m_services.versions);
    if (!self)
        co_return;
    m_error = failure;
    m_versions = versions;
    m_working = false;
    refresh();
}

void OpcacheSection::refresh()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const PHPOpcache::Version& version : m_versions)
        m_rows->addWidget(styledLabel(opcacheRow(version), caption, ThemeToken::textMuted));
    const bool enlarge = canEnlarge(m_versions);
    const bool useDefault = canUseDefault(m_versions);
    m_spinner->setVisible(m_working);
    m_enlarge->setEnabled(!m_working && enlarge);
    m_useDefault->setEnabled(!m_working && useDefault);
    m_enlarge->setToolTip(enlarge ? QStringLiteral("Set %1 MB and restart Apache").arg(m_services.recommendedMB)
                                  : QStringLiteral("No PHP version is at its default size"));
    m_useDefault->setToolTip(useDefault ? QStringLiteral("Go back to PHP's default size and restart Apache")
                                        : QStringLiteral("Vintora has not changed the size"));
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
}
