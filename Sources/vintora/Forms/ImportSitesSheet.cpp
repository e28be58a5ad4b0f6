#include "vintora/Forms/ImportSitesSheet.h"

#include "vintora/Controls/ElidingLabel.h"
#include "vintora/Controls/Scrolling.h"
#include "vintora/Controls/Spinner.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel* text(const QString& content, TextLook look, std::optional<ThemeToken> colour = {})
{
    auto* label = new QLabel(content);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Look::shared().font(look));
    const Theme theme = Look::shared().theme();
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg((colour ? theme.colour(*colour) : theme.primaryText()).name(QColor::HexArgb)));
    return label;
}

} // namespace

ImportSitesSheet::ImportSitesSheet(QList<Domain> existing, const std::optional<QString>& preselected,
                                   std::function<void(const QList<Domain>&)> onImported, QWidget* window,
                                   SiteImportServices services)
    : Sheet(window)
    , m_model(std::move(existing), preselected, std::move(services))
    , m_onImported(std::move(onImported))
    , m_rows(new QVBoxLayout)
    , m_error(new QWidget)
    , m_errorText(new QLabel)
    , m_notNow(new QPushButton(QStringLiteral("Not Now")))
    , m_spinner(new Spinner)
    , m_import(new QPushButton)
{
    setWindowTitle(QStringLiteral("Sites Already on This Mac"));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("ExistingSites"));
    list->setAttribute(Qt::WA_StyledBackground);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->addLayout(m_rows);
    listLayout->addStretch();
    QScrollArea* scroll = scrolling(list, {.vertical = Qt::ScrollBarAlwaysOn});

    auto* errorRow = new QHBoxLayout(m_error);
    errorRow->setContentsMargins(0, 0, 0, 0);
    auto* errorIcon = new QLabel;
    errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
    errorRow->addWidget(m_errorText, 1);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_notNow->setAutoDefault(false);
    m_import->setAutoDefault(false);
    m_import->setAttribute(Qt::WA_AlwaysShowToolTips);
    connect(m_notNow, &QPushButton::clicked, this, &Sheet::finish);
    connect(m_import, &QPushButton::clicked, this, [this] { runImport(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_notNow);
    buttons->addStretch();
    buttons->addWidget(m_spinner);
    buttons->addWidget(m_import);

    auto* layout = new QVBoxLayout(this);
    auto* title = text(QStringLiteral("Sites Already on This Mac"), {.style = TextStyle::headline});
    auto* intro = text(QStringLiteral("Vintora can take over simple sites: a name, a folder, aliases and HTTPS. Their "
                                      "original lines are commented out, not deleted, and a backup of each file is "
                                      "kept next to it. Sites with other rules stay as they are and keep working."),
                       {.style = TextStyle::callout}, ThemeToken::textMuted);
    layout->addWidget(title);
    layout->addWidget(intro);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_error);
    layout->addLayout(buttons);
    Look::shared().watch(this, [this, layout, listLayout, list, errorIcon] {
        const Look& look = Look::shared();
        const Theme theme = look.theme();
        const int edge = look.rem(20);
        layout->setContentsMargins(edge, edge, edge, edge);
        layout->setSpacing(look.rem(12));
        const int inner = look.rem(10);
        listLayout->setContentsMargins(inner, inner, inner, inner);
        m_rows->setSpacing(inner);
        list->setStyleSheet(
            QStringLiteral("#ExistingSites { background: %1; border: 1px solid %2; border-radius: 8px; }")
                .arg(theme.colour(ThemeToken::fieldBg).name(QColor::HexArgb),
                     theme.colour(ThemeToken::fieldBorder).name(QColor::HexArgb)));
        const TextLook caption{.style = TextStyle::caption};
        m_errorText->setFont(look.font(caption));
        m_errorText->setStyleSheet(QStringLiteral("color: %1;").arg(theme.statusError().name(QColor::HexArgb)));
        errorIcon->setPixmap(Icons::pixmap(u"exclamationmark.triangle.fill", theme.statusError(),
                                           QFontMetrics(look.font(caption)).height(), devicePixelRatioF()));
        setFixedSize(look.rem(520), look.rem(480));
    });
    connect(&m_model, &SiteImportModel::changed, this, &ImportSitesSheet::refresh);
    rebuildRows();
    refresh();
}

QWidget* ImportSitesSheet::row(const ExistingSite& site)
{
    const auto problem = m_model.problem(site);
    const QString name = site.name.isEmpty() ? QStringLiteral("Site without a name") : site.name;
    auto* widget = new QWidget;
    widget->setAccessibleName(name);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Look::shared().rem(2));
    if (problem) {
        layout->addWidget(text(name, {}));
    } else {
        auto* tick = new QCheckBox(name);
        tick->setFont(Look::shared().font({.weight = QFont::Medium}));
        tick->setChecked(m_model.isChosen(site));
        tick->setEnabled(!m_model.importing());
        connect(tick, &QCheckBox::toggled, this, [this, site](bool on) { m_model.choose(site, on); });
        layout->addWidget(tick);
    }
    auto* details = new QVBoxLayout;
    details->setSpacing(Look::shared().rem(2));
    details->setContentsMargins(problem ? 0 : Look::shared().rem(20), 0, 0, 0);
    const TextLook caption{.style = TextStyle::caption};
    if (site.documentRoot) {
        auto* root = new ElidingLabel;
        root->setFullText(*site.documentRoot);
        root->setFont(Look::shared().font({.style = TextStyle::caption, .monospaced = true}));
        root->setStyleSheet(QStringLiteral("color: %1;").arg(Look::shared().theme().textMuted().name(QColor::HexArgb)));
        details->addWidget(root);
    }
    if (!site.aliases.isEmpty())
        details->addWidget(text(QStringLiteral("Aliases: ") + site.aliases.join(u' '), caption, ThemeToken::textMuted));
    details->addWidget(text(importStatusLine(site, problem), caption, ThemeToken::textMuted));
    layout->addLayout(details);
    return widget;
}

void ImportSitesSheet::rebuildRows()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const ExistingSite& site : m_model.sites())
        m_rows->addWidget(row(site));
}

void ImportSitesSheet::refresh()
{
    const bool importing = m_model.importing();
    for (QCheckBox* tick : findChildren<QCheckBox*>())
        tick->setEnabled(!importing);
    m_errorText->setText(m_model.errorMessage().value_or(QString()));
    m_error->setVisible(m_model.errorMessage().has_value());
    m_notNow->setEnabled(!importing);
    m_spinner->setVisible(importing);
    m_import->setText(m_model.importTitle());
    m_import->setEnabled(!importing && !m_model.selected().isEmpty());
    m_import->setToolTip(m_model.importHelp());
}

void ImportSitesSheet::reject()
{
    if (!m_model.importing())
        Sheet::reject();
}

QCoro::Task<> ImportSitesSheet::runImport()
{
    QPointer<ImportSitesSheet> self(this);
    const auto imported = co_await m_model.runImport();
    if (!self)
        co_return;
    if (!imported) {
        rebuildRows();
        refresh();
        co_return;
    }
    if (m_onImported)
        m_onImported(*imported);
    finish();
}
