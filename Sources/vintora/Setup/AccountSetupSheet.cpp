#include "vintora/Setup/AccountSetupSheet.h"

#include "vintora/Controls/SheetParts.h"
#include "vintora/Theme/Look.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr TextLook callout{.style = TextStyle::callout};

} // namespace

AccountSetupSheet::AccountSetupSheet(AccountSetup setup, QWidget* window, AccountSetupServices services)
    : Sheet(window, false)
    , m_model(std::move(setup), std::move(services))
    , m_rows(new QVBoxLayout)
    , m_message(styledLabel({}, callout))
{
    setWindowTitle(QStringLiteral("Set Up Vintora for This Account"));
    m_message->setWordWrap(true);
    auto* done = prominentButton(QStringLiteral("Done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, [this] {
        if (!m_acting && m_model.finish())
            finish();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(done);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(styledLabel(QStringLiteral("Set Up Vintora for This Account"), {.style = TextStyle::headline}));
    layout->addLayout(m_rows);
    layout->addWidget(m_message);
    layout->addLayout(buttons);
    Look::shared().watch(this, [this, layout] {
        const Look& look = Look::shared();
        const int edge = look.rem(20);
        layout->setContentsMargins(edge, edge, edge, edge);
        layout->setSpacing(look.rem(16));
        m_rows->setSpacing(look.rem(16));
        fitToWidth(this, look.rem(460));
    });
    connect(&m_model, &AccountSetupModel::changed, this, [this] {
        rebuildRows();
        refreshMessage();
    });
    rebuildRows();
    Look::shared().watch(this, [this] { refreshMessage(); });
}

void AccountSetupSheet::rebuildRows()
{
    // The button that asked may be among the rows, so they go once its click has been handled.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const AccountSetup::Item& item : m_model.items())
        m_rows->addWidget(rowWidget(rowOf(item, m_model.privilege())));
}

QWidget* AccountSetupSheet::rowWidget(const AccountSetupRow& row)
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Look::shared().rem(6));
    if (!row.title.isEmpty())
        layout->addWidget(styledLabel(row.title, {.weight = QFont::Medium}));
    const bool helperToggle = row.action == AccountSetupRow::Action::none && row.toggle;
    if (helperToggle) {
        auto* toggle = new QCheckBox(*row.toggle);
        toggle->setChecked(m_model.startHelper);
        connect(toggle, &QCheckBox::toggled, this, [this](bool on) { m_model.startHelper = on; });
        layout->addWidget(toggle);
    }
    if (row.approved) {
        layout->addWidget(symbolLabel(u"checkmark.circle.fill", row.text, callout, ThemeToken::statusOK));
        return widget;
    }
    QLabel* text = styledLabel(row.text, callout, ThemeToken::textMuted);
    text->setWordWrap(true);
    layout->addWidget(text);
    if (row.toggle && !helperToggle) {
        auto* toggle = new QCheckBox(*row.toggle);
        toggle->setChecked(m_model.everyAccount);
        connect(toggle, &QCheckBox::toggled, this, [this](bool on) { m_model.everyAccount = on; });
        layout->addWidget(toggle);
    }
    if (row.button) {
        auto* button = new QPushButton(*row.button);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, action = row.action] { runAction(action); });
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    return widget;
}

void AccountSetupSheet::runAction(AccountSetupRow::Action action)
{
    if (m_acting)
        return;
    m_acting = true;
    m_model.approve(action == AccountSetupRow::Action::setUp ? std::optional(m_model.everyAccount) : std::nullopt);
    m_acting = false;
}

void AccountSetupSheet::refreshMessage()
{
    const auto& message = m_model.message();
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    const Theme theme = Look::shared().theme();
    const QColor colour = m_model.isError() ? theme.statusError() : theme.textMuted();
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
    fitToWidth(this, Look::shared().rem(460));
}
