#include "vintora/Settings/SSLTab.h"

#include "VintoraCore/Certificates/SSLCManager.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Support/Background.h"
#include "vintora/Controls/Scrolling.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Settings/MessageStrip.h"
#include "vintora/Settings/SettingField.h"
#include "vintora/Settings/SettingsCard.h"
#include "vintora/Setup/PageStack.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr TextLook caption{.style = TextStyle::caption};

// One of the fixed texts that show a word as code.
QLabel* codeCaption(const QString& html)
{
    auto* label = new QLabel(html);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    Look::shared().watch(label, [label] {
        label->setFont(Look::shared().font(caption));
        label->setStyleSheet(
            QStringLiteral("color: %1;").arg(Look::shared().theme().textMuted().name(QColor::HexArgb)));
    });
    return label;
}

QWidget* stateRow(QStringView symbol, ThemeToken tint, const QString& title, const QString& detail)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    Look::shared().watch(icon, [icon, symbol = symbol.toString(), tint] {
        const int side = QFontMetrics(Look::shared().font({.style = TextStyle::title2})).height();
        icon->setPixmap(Icons::pixmap(symbol, Look::shared().theme().colour(tint), side, icon->devicePixelRatioF()));
    });
    auto* texts = new QVBoxLayout;
    texts->addWidget(styledLabel(title, {.weight = QFont::DemiBold}));
    texts->addWidget(styledLabel(detail, caption, ThemeToken::textMuted));
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

SSLTab::SSLTab(ConfigStore& config, SSLCManager& certificates, CertificateServices generation, QWidget* parent)
    : QWidget(parent)
    , m_config(config)
    , m_certificates(certificates)
    , m_generation(std::move(generation))
    , m_tool(new PageStack)
    , m_certPath(new SettingField(QStringLiteral("Certificate Path")))
    , m_keyPath(new SettingField(QStringLiteral("Key Path")))
    , m_strip(new MessageStrip)
{
    m_tool->addWidget(mkcertMissing());
    m_tool->addWidget(mkcertReady());

    auto* current = new QVBoxLayout;
    current->addWidget(styledLabel(QStringLiteral("Current Configuration"), {.weight = QFont::Medium}));
    for (const auto& [label, field] :
         {std::pair{QStringLiteral("Cert:"), m_certPath}, {QStringLiteral("Key:"), m_keyPath}}) {
        auto* row = new QHBoxLayout;
        QLabel* name = styledLabel(label, caption);
        Look::shared().watch(name, [name] { name->setFixedWidth(Look::shared().rem(40)); });
        row->addWidget(name);
        row->addWidget(field, 1);
        current->addLayout(row);
    }
    connect(m_certPath, &SettingField::committed, this, [this](const QString& text) {
        ignoringFailure("the store has printed why", [&] { m_config.update([&](auto& c) { c.sslCertPath = text; }); });
    });
    connect(m_keyPath, &SettingField::committed, this, [this](const QString& text) {
        ignoringFailure("the store has printed why", [&] { m_config.update([&](auto& c) { c.sslKeyPath = text; }); });
    });

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->addWidget(styledLabel(QStringLiteral("SSL Configuration"), {.style = TextStyle::headline}));
    stack->addWidget(m_tool);
    stack->addLayout(current);
    stack->addWidget(m_strip);
    stack->addStretch();
    Look::shared().watch(content, [stack, current] {
        stack->setSpacing(Look::shared().rem(20));
        current->setSpacing(Look::shared().rem(10));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrolling(content, {.framed = false}));

    connect(&m_certificates, &SSLCManager::statusChanged, this, &SSLTab::refresh);
    connect(&m_config, &ConfigStore::changed, this, &SSLTab::refreshFields);
    refresh();
    refreshFields();
}

QWidget* SSLTab::mkcertMissing()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = settingsCard(layout);
    layout->addWidget(
        stateRow(u"exclamationmark.triangle.fill", ThemeToken::statusWarn, QStringLiteral("mkcert Required"), {}));
    layout->addWidget(codeCaption(QStringLiteral("Vintora uses <code>mkcert</code> to manage local SSL certificates. "
                                                 "Please install it with Homebrew:")));
    layout->addWidget(commandRow(SSLCManager::getInstallMKCertCommand()));
    auto* check = new QPushButton(QStringLiteral("Check Installation"));
    connect(check, &QPushButton::clicked, this, [this] { m_certificates.checkStatus(); });
    layout->addWidget(check, 0, Qt::AlignLeft);
    return widget;
}

QWidget* SSLTab::mkcertReady()
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);

    QVBoxLayout* authority = nullptr;
    QWidget* authorityCard = settingsCard(authority);
    authority->addWidget(styledLabel(QStringLiteral("Local Certificate Authority"), {.weight = QFont::Medium}));
    m_authority = new PageStack;
    m_authority->addWidget(stateRow(u"checkmark.seal.fill", ThemeToken::statusOK,
                                    QStringLiteral("Trusted CA Installed"),
                                    QStringLiteral("mkcert CA is trusted by System & Browsers.")));
    auto* untrusted = new QWidget;
    auto* untrustedLayout = new QVBoxLayout(untrusted);
    untrustedLayout->setContentsMargins(0, 0, 0, 0);
    untrustedLayout->addWidget(stateRow(u"exclamationmark.shield.fill", ThemeToken::statusWarn,
                                        QStringLiteral("CA Not Trusted"),
                                        QStringLiteral("Run this command to trust the local CA:")));
    untrustedLayout->addWidget(commandRow(SSLCManager::getInstallCACommand()));
    auto* check = new QPushButton(QStringLiteral("Check Status"));
    connect(check, &QPushButton::clicked, this, [this] { m_certificates.checkStatus(); });
    untrustedLayout->addWidget(check, 0, Qt::AlignLeft);
    m_authority->addWidget(untrusted);
    authority->addWidget(m_authority);
    layout->addWidget(authorityCard);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto* server = new QHBoxLayout;
    server->addWidget(styledLabel(QStringLiteral("Server Certificates"), {.weight = QFont::Medium}));
    server->addStretch();
    m_generate = new QPushButton(QStringLiteral("Generate Certificates"));
    connect(m_generate, &QPushButton::clicked, this, [this] { generate(); });
    server->addWidget(m_generate);
    layout->addLayout(server);
    layout->addWidget(codeCaption(QStringLiteral("Generates standard certificates using <code>mkcert</code>")));
    Look::shared().watch(widget, [layout] { layout->setSpacing(Look::shared().rem(10)); });
    return widget;
}

QWidget* SSLTab::commandRow(const QString& command)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* text = styledLabel(command, {.style = TextStyle::caption, .monospaced = true});
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setObjectName(QStringLiteral("Command"));
    Look::shared().watch(text, [text] {
        const Theme theme = Look::shared().theme();
        const int padding = Look::shared().rem(8);
        text->setContentsMargins(padding, padding, padding, padding);
        text->setStyleSheet(
            QStringLiteral("#Command { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; }")
                .arg(theme.primaryText().name(QColor::HexArgb), theme.colour(ThemeToken::fieldBg).name(QColor::HexArgb),
                     theme.colour(ThemeToken::fieldBorder).name(QColor::HexArgb)));
    });
    auto* copy = new QToolButton;
    copy->setAutoRaise(true);
    copy->setAccessibleName(QStringLiteral("Copy"));
    Look::shared().watch(copy, [copy] {
        const Theme theme = Look::shared().theme();
        copy->setIcon(Icons::icon(u"doc.on.doc", theme.primaryText(), theme.textMuted()));
    });
    connect(copy, &QToolButton::clicked, this, [this, command] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(command);
        m_strip->show(QStringLiteral("Command copied."), false);
    });
    layout->addWidget(text, 1);
    layout->addWidget(copy);
    return row;
}

void SSLTab::showEvent(QShowEvent* event)
{
    m_certificates.checkStatus();
    QWidget::showEvent(event);
}

QCoro::Task<> SSLTab::generate()
{
    m_processing = true;
    m_strip->show(QStringLiteral("Generating certificates with mkcert..."), false);
    refresh();
    QPointer<SSLTab> self(this);
    const StripMessage message =
        co_await background([generation = m_generation] { return generateCertificates(generation); });
    if (!self)
        co_return;
    m_processing = false;
    m_strip->show(message.text, message.isError);
    refresh();
}

void SSLTab::refresh()
{
    const auto status = m_certificates.status();
    m_tool->setCurrentIndex(status.mkcertInstalled ? 1 : 0);
    m_authority->setCurrentIndex(status.caInstalled ? 0 : 1);
    m_generate->setEnabled(!m_processing && status.mkcertInstalled);
}

void SSLTab::refreshFields()
{
    const AppConfiguration config = m_config.config();
    m_certPath->showValue(config.sslCertPath);
    m_keyPath->showValue(config.sslKeyPath);
}
