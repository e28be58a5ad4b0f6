#include "vintora/Setup/SetupWizardSheet.h"

#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/CommandRunning.h"
#include "vintora/Controls/RecipeProgressList.h"
#include "vintora/Controls/Scrolling.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Theme/Layout.h"
#include "vintora/Theme/Look.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr TextLook caption{.style = TextStyle::caption};

QLabel* wrapping(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

QPushButton* plainButton(const QString& title)
{
    auto* button = new QPushButton(title);
    button->setAutoDefault(false);
    return button;
}

} // namespace

SetupWizardSheet::SetupWizardSheet(QWidget* window, FollowUps followUps, SetupWizardServices services)
    : Sheet(window)
    , m_model(std::move(services))
    , m_followUps(std::move(followUps))
    , m_dialogs(new WindowDialogs(this))
{
    setWindowTitle(QStringLiteral("Set Up Your Development Stack"));
    QScrollArea* scroll = scrolling(buildContent(), {.framed = false, .horizontal = Qt::ScrollBarAlwaysOff});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(buildButtons());
    Look::shared().watch(this, [this, layout] {
        const Look& look = Look::shared();
        const int edge = look.rem(20);
        layout->setContentsMargins(edge, edge, edge, edge);
        layout->setSpacing(look.rem(14));
        // Large text makes it taller than a small screen; the list scrolls instead.
        resize(QSize(look.rem(520), look.rem(740)).boundedTo(roomOf(this)));
    });
    connect(&m_model, &SetupWizardModel::changed, this, &SetupWizardSheet::refresh);
    connect(&m_model.run(), &RecipeRunModel::changed, this, &SetupWizardSheet::refresh);
    refreshPicker();
    refresh();
    m_model.recheck();
}

QWidget* SetupWizardSheet::buildContent()
{
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(styledLabel(QStringLiteral("Set Up Your Development Stack"),
                                  {.style = TextStyle::title2, .weight = QFont::DemiBold}));
    layout->addWidget(wrapping(styledLabel(
        QStringLiteral("Vintora installs Homebrew (if needed), Apache, MariaDB, mkcert and the PHP version you choose. "
                       "The list shows what is already done; only the rest runs."),
        caption, ThemeToken::textMuted)));
    m_hostsNotice = symbolLabel(u"info.circle", hostsNoticeText, caption, ThemeToken::textMuted);
    layout->addWidget(m_hostsNotice);
    m_intelWarning = symbolLabel(u"exclamationmark.triangle", m_model.intelNotice().value_or(QString()), caption,
                                 ThemeToken::statusWarn);
    layout->addWidget(m_intelWarning);

    m_pickerRow = new QWidget;
    auto* pickerLayout = new QHBoxLayout(m_pickerRow);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* pickerTitle = styledLabel(QStringLiteral("Default PHP version"));
    m_picker = new QComboBox;
    m_picker->setAccessibleName(QStringLiteral("Default PHP version"));
    pickerTitle->setBuddy(m_picker);
    pickerLayout->addWidget(pickerTitle);
    pickerLayout->addWidget(m_picker, 1);
    Look::shared().watch(m_pickerRow, [this] { m_pickerRow->setMaximumWidth(Look::shared().rem(260)); });
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { m_model.pick(m_picker->itemData(index).toString()); });
    layout->addWidget(m_pickerRow);

    auto* plan = new QWidget;
    m_passwordPlan = new QVBoxLayout(plan);
    m_passwordPlan->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plan);

    auto* list = new RecipeProgressList;
    showModel(*list, m_model.run());
    layout->addWidget(list);

    m_everythingSetUp =
        symbolLabel(u"checkmark.circle", QStringLiteral("Everything is set up."), caption, ThemeToken::statusOK);
    layout->addWidget(m_everythingSetUp);
    m_error = wrapping(styledLabel({}, caption, ThemeToken::statusError));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_error);
    m_complete =
        symbolLabel(u"checkmark.circle",
                    QStringLiteral("Setup complete. Restart your Mac so Apache and your shell pick everything up."),
                    caption, ThemeToken::statusOK);
    layout->addWidget(m_complete);

    m_importOffer = new QWidget;
    auto* offer = new QVBoxLayout(m_importOffer);
    offer->setContentsMargins(0, 0, 0, 0);
    m_importText = wrapping(styledLabel({}, caption));
    offer->addWidget(m_importText);
    offer->addWidget(styledLabel(QStringLiteral("They keep working as they are if you leave them."), caption,
                                 ThemeToken::textMuted));
    QPushButton* review = plainButton(QStringLiteral("Review Sites…"));
    connect(review, &QPushButton::clicked, this, [this] { finishAndThen(m_followUps.reviewExistingSites); });
    offer->addWidget(review, 0, Qt::AlignLeft);
    layout->addWidget(m_importOffer);
    layout->addStretch();
    Look::shared().watch(content, [layout, offer] {
        layout->setSpacing(Look::shared().rem(14));
        offer->setSpacing(Look::shared().rem(6));
    });
    return content;
}

QWidget* SetupWizardSheet::buildButtons()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_close = plainButton(QStringLiteral("Close"));
    m_checkAgain = plainButton(QStringLiteral("Check Again"));
    m_start = prominentButton(QStringLiteral("Start"));
    m_start->setAutoDefault(false);
    m_createFirstSite = plainButton(QStringLiteral("Create your first site"));
    m_restartNow = prominentButton(QStringLiteral("Restart Now"));
    m_restartNow->setAutoDefault(false);
    layout->addWidget(m_close);
    layout->addStretch();
    for (QPushButton* button : {m_checkAgain, m_start, m_createFirstSite, m_restartNow})
        layout->addWidget(button);
    connect(m_close, &QPushButton::clicked, this, [this] { finishAndThen({}); });
    connect(m_checkAgain, &QPushButton::clicked, this, [this] { m_model.recheck(); });
    connect(m_start, &QPushButton::clicked, this, [this] { m_model.start(); });
    connect(m_createFirstSite, &QPushButton::clicked, this, [this] { finishAndThen(m_followUps.createFirstSite); });
    connect(m_restartNow, &QPushButton::clicked, this, [this] { confirmRestart(); });
    return row;
}

void SetupWizardSheet::refreshPicker()
{
    const QList<PHPVersion> versions = m_model.versions();
    if (versions == m_pickerVersions)
        return;
    m_pickerVersions = versions;
    m_picker->clear();
    for (const PHPVersion& entry : versions)
        m_picker->addItem(QStringLiteral("PHP ") + entry.version, entry.version);
}

void SetupWizardSheet::refresh()
{
    const SetupWizardLook look = lookOf(m_model, {.createFirstSite = bool(m_followUps.createFirstSite),
                                                  .reviewExistingSites = bool(m_followUps.reviewExistingSites)});
    refreshPicker();
    m_picker->setCurrentIndex(m_picker->findData(m_model.phpVersion()));
    if (look == m_shown)
        return;
    m_hostsNotice->setVisible(look.hostsNotice);
    m_intelWarning->setVisible(look.intelWarning.has_value());
    m_pickerRow->setVisible(look.picker);
    refreshPasswordPlan(look);
    m_everythingSetUp->setVisible(look.everythingSetUp);
    m_error->setText(look.error.value_or(QString()));
    m_error->setVisible(look.error.has_value());
    m_complete->setVisible(look.complete);
    m_importText->setText(look.importOffer.value_or(QString()));
    m_importOffer->setVisible(look.importOffer.has_value());

    m_close->setText(look.closeTitle);
    m_close->setEnabled(look.closeEnabled);
    m_checkAgain->setVisible(look.checkAgain);
    m_checkAgain->setEnabled(look.checkAgainEnabled);
    m_start->setVisible(look.startTitle.has_value());
    m_start->setText(look.startTitle.value_or(QString()));
    m_start->setEnabled(look.startEnabled);
    m_createFirstSite->setVisible(look.createFirstSite);
    m_restartNow->setVisible(look.restartNow);
    m_shown = look;
}

void SetupWizardSheet::refreshPasswordPlan(const SetupWizardLook& look)
{
    if (look.prompts == m_shown.prompts && look.backgroundNotice == m_shown.backgroundNotice
        && m_passwordPlan->count() > 0)
        return;
    while (QLayoutItem* item = m_passwordPlan->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_passwordPlan->setSpacing(Look::shared().rem(3));
    if (!look.prompts.isEmpty()) {
        m_passwordPlan->addWidget(symbolLabel(
            u"key", QStringLiteral("macOS will ask for your password, in this order. All of these are expected:"),
            caption, ThemeToken::textMuted));
        for (qsizetype i = 0; i < look.prompts.size(); ++i)
            m_passwordPlan->addWidget(wrapping(styledLabel(
                QString::number(i + 1) + QStringLiteral(". ") + look.prompts[i], caption, ThemeToken::textMuted)));
    }
    if (look.backgroundNotice)
        m_passwordPlan->addWidget(symbolLabel(u"bell", *look.backgroundNotice, caption, ThemeToken::textMuted));
}

void SetupWizardSheet::reject()
{
    if (!m_model.isRunning())
        finishAndThen({});
}

void SetupWizardSheet::finishAndThen(const std::function<void()>& next)
{
    m_model.finish();
    finish();
    if (next)
        next();
}

QCoro::Task<> SetupWizardSheet::confirmRestart()
{
    QPointer<SetupWizardSheet> self(this);
    const int answer = co_await m_dialogs->ask(
        {.title = QStringLiteral("Restart your Mac now?"),
         .message = QStringLiteral("Save your work in other apps first."),
         .buttons = {{QStringLiteral("Restart")}, {QStringLiteral("Cancel"), Alert::Button::Role::cancel}}});
    if (!self || answer != 0)
        co_return;
    // Setup counts as done before macOS starts to quit the apps. A refusal is explained, and the sheet stays for
    // another try once the user has allowed it, or for the other follow-ups.
    m_model.finish();
    const auto refusal = co_await background([] { return restartMac(ShellRunner::shared()); });
    if (!self)
        co_return;
    if (refusal)
        co_await m_dialogs->ask({.title = QStringLiteral("Your Mac did not restart"), .message = *refusal});
    else
        finish();
}
