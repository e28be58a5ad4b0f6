#include "vintora/Mail/MailPane.h"

#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/Opener.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Mail/InboxPolicy.h"
#include "vintora/Mail/MailCatcherModel.h"
#include "vintora/Models/RecipeRunModel.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

MailPane::MailPane(MailCatcherModel& model, QWidget* parent, MakeView makeView)
    : QWidget(parent)
    , m_model(model)
    , m_makeView(std::move(makeView))
{
    followTextScale(this);
    build();
    connect(&m_model, &MailCatcherModel::changed, this, [this] {
        if (!m_model.running())
            m_catcherWasDown = true;
        if (isVisible())
            redraw();
    });
    Look::shared().watch(this, [this] { restyle(); });
}

void MailPane::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* headerBox = new QWidget;
    headerBox->setObjectName(QStringLiteral("MailHeader"));
    auto* header = new QHBoxLayout(headerBox);
    header->addWidget(plainLabel(QStringLiteral("Mail")));
    m_site = new QComboBox;
    m_site->setAccessibleName(QStringLiteral("Site"));
    m_site->setToolTip(QStringLiteral("Show only mail sent by one site"));
    m_site->setMaximumWidth(240);
    connect(m_site, &QComboBox::currentIndexChanged, this, [this] { showInbox(); });
    header->addWidget(m_site);
    header->addStretch();
    m_offSymbol = new QLabel;
    header->addWidget(m_offSymbol);
    m_off = plainLabel(QStringLiteral("Catcher off in Settings"));
    header->addWidget(m_off);
    QPushButton* refresh = textButton(QStringLiteral("Refresh"));
    refresh->setToolTip(QStringLiteral("Reload the inbox"));
    connect(refresh, &QPushButton::clicked, this, [this] {
        ++m_reloadToken;
        showInbox();
        reload();
    });
    header->addWidget(refresh);
    QPushButton* browser = textButton(QStringLiteral("Open in Browser"));
    browser->setToolTip(QStringLiteral("Open the inbox in your default browser"));
    connect(browser, &QPushButton::clicked, this, [this] { openOutside(inboxURL()); });
    header->addWidget(browser);
    layout->addWidget(headerBox);

    m_stack = new QStackedWidget;
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("MailEmpty"));
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    m_headline = plainLabel();
    QLabel* explanation = plainLabel(QStringLiteral("PHP mail() from your PHP-FPM sites lands in a local Mailpit "
                                                    "inbox (127.0.0.1 only). Nothing is sent to the internet."));
    explanation->setObjectName(QStringLiteral("MailExplanation"));
    m_progress = new RecipeProgressList;
    m_progress->setMaximumWidth(Look::shared().rem(420));
    showModel(*m_progress, m_model.install());
    m_installError = plainLabel();
    m_resyncError = plainLabel();
    m_noHomebrew = plainLabel(QStringLiteral("Homebrew is required. Install it first from https://brew.sh, then try "
                                             "again."));
    m_install = textButton(QString());
    m_install->setDefault(true);
    connect(m_install, &QPushButton::clicked, this, [this] { m_model.installAndStart(); });
    for (QWidget* part : std::initializer_list<QWidget*>{m_headline, explanation, m_progress, m_installError,
                                                         m_resyncError, m_noHomebrew, m_install}) {
        auto* label = qobject_cast<QLabel*>(part);
        if (label) {
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        // A wrapping label placed by alignment gets the width of its text on one line and is cut: labels take the
        // width they are given (the explanation a fixed one), only the button is centred.
        emptyLayout->addWidget(part, 0, label && part != explanation ? Qt::Alignment() : Qt::AlignHCenter);
    }
    emptyLayout->addStretch();
    m_stack->addWidget(empty);
    layout->addWidget(m_stack, 1);
}

void MailPane::present(const QStringList& siteNames, const QSet<QString>& knownSites)
{
    m_knownSites = knownSites;
    const QString current = m_site->currentData().toString();
    const QSignalBlocker quiet(m_site);
    m_site->clear();
    m_site->addItem(QStringLiteral("All sites"), QString());
    for (const QString& name : siteNames)
        m_site->addItem(name, name);
    m_site->setCurrentIndex(std::max(0, m_site->findData(current)));
    redraw();
}

std::optional<QString> MailPane::site() const
{
    const QString name = m_site->currentData().toString();
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

QUrl MailPane::inboxURL() const
{
    return InboxPolicy::inboxURL(site());
}

QCoro::Task<> MailPane::reload()
{
    QPointer<MailPane> self(this);
    co_await m_model.refresh();
    if (!self || !m_model.running())
        co_return;
    if (co_await m_model.cleanUpRemovedSites(m_knownSites) && self) {
        ++m_reloadToken;
        showInbox();
    }
}

void MailPane::openOutside(const QUrl& url)
{
    if (const auto outside = InboxPolicy::outside(url))
        ignoringFailure("a link that the desktop cannot open leaves nothing behind",
                        [&] { Opener::shared().openURL(*outside); });
}

void MailPane::showInbox()
{
    // The web engine starts with the first view: not before the pane is on screen.
    if (!m_model.running() || !isVisible())
        return;
    if (!m_view) {
        m_view =
            m_makeView(this, {.allow = [](const QUrl& url, bool mainFrame,
                                          bool link) { return InboxPolicy::navigation(url, mainFrame, link).allow; },
                              .refused =
                                  [](const QUrl& url, bool link) {
                                      if (const auto outside = InboxPolicy::navigation(url, true, link).openOutside)
                                          openOutside(*outside);
                                  },
                              .newWindow =
                                  [](const QUrl& url) {
                                      if (const auto outside = InboxPolicy::newWindow(url))
                                          openOutside(*outside);
                                  }});
        if (!m_view)
            return;
        m_stack->addWidget(m_view->widget());
    }
    if (m_catcherWasDown) {
        ++m_reloadToken;
        m_catcherWasDown = false;
    }
    m_view->show(inboxURL(), m_reloadToken);
    m_stack->setCurrentWidget(m_view->widget());
}

void MailPane::redraw()
{
    const bool off = !ConfigStore::shared().config().mailCatcherEnabled();
    m_off->setVisible(off);
    m_offSymbol->setVisible(off);
    if (m_model.running())
        return showInbox();
    m_stack->setCurrentIndex(0);
    m_headline->setText(m_model.installed() ? QStringLiteral("The mail catcher is not running")
                                            : QStringLiteral("The mail catcher is not installed"));
    const bool homebrew = BrewManager::shared().brewPath().has_value();
    m_noHomebrew->setVisible(!homebrew);
    m_install->setVisible(homebrew);
    m_install->setText(m_model.installError() ? QStringLiteral("Retry") : QStringLiteral("Install && Start"));
    m_install->setEnabled(!m_model.installing());
    m_progress->setVisible(homebrew && !m_model.install().steps().isEmpty());
    m_installError->setVisible(homebrew && m_model.installError());
    m_installError->setText(m_model.installError().value_or(QString()));
    m_resyncError->setVisible(homebrew && m_model.resyncError());
    m_resyncError->setText(m_model.resyncError().value_or(QString()));
}

void MailPane::restyle()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const auto colour = [](QLabel* label, const QColor& c) {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(c.name(QColor::HexArgb)));
    };
    m_headline->setFont(look.font({.style = TextStyle::headline}));
    auto* explanation = findChild<QLabel*>(QStringLiteral("MailExplanation"));
    explanation->setFixedWidth(look.rem(380));
    // Placed by alignment, it is given the height of its size hint, one line, unless told the height it wraps to.
    explanation->setMinimumHeight(explanation->heightForWidth(look.rem(380)));
    for (QLabel* label : {m_installError, m_resyncError, m_noHomebrew, m_off})
        label->setFont(look.font({.style = TextStyle::caption}));
    colour(m_installError, theme.statusError());
    colour(m_resyncError, theme.statusWarn());
    colour(m_noHomebrew, theme.statusWarn());
    colour(m_off, theme.statusWarn());
    m_offSymbol->setPixmap(
        Icons::pixmap(u"pause.circle", theme.statusWarn(), QFontMetrics(m_off->font()).height(), devicePixelRatioF()));
    findChild<QWidget*>(QStringLiteral("MailHeader"))
        ->setStyleSheet(QStringLiteral("#MailHeader { background: %1; }").arg(theme.canvas().name(QColor::HexArgb)));
    redraw();
}
