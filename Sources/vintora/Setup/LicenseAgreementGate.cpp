#include "vintora/Setup/LicenseAgreementGate.h"

#include "vintora/Controls/SheetParts.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Setup/LicenseAgreementModel.h"
#include "vintora/Setup/LicenseTextPanel.h"
#include "vintora/Theme/Look.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Padding on every edge, scaled.
void padScaled(QWidget* widget, QLayout* layout, double padding, double spacing)
{
    Look::shared().watch(widget, [layout, padding, spacing] {
        const int edge = Look::shared().rem(padding);
        layout->setContentsMargins(edge, edge, edge, edge);
        layout->setSpacing(Look::shared().rem(spacing));
    });
}

} // namespace

LicenseAgreementGate::LicenseAgreementGate(LicenseAgreementModel& model, bool inSettings,
                                           std::function<QWidget*()> content, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_makeContent(std::move(content))
    , m_stack(new QStackedLayout(this))
    , m_dialogs(new WindowDialogs(this))
{
    m_stack->addWidget(inSettings ? settingsNotice() : agreementScreen());
    if (!inSettings)
        setWindowTitle(QStringLiteral("Vintora"));
    connect(&m_model, &LicenseAgreementModel::changed, this, &LicenseAgreementGate::refresh);
    refresh();
}

QWidget* LicenseAgreementGate::agreementScreen()
{
    auto* screen = new QWidget;
    auto* layout = new QVBoxLayout(screen);
    layout->addWidget(
        styledLabel(QStringLiteral("License Agreement"), {.style = TextStyle::title2, .weight = QFont::Bold}));
    QLabel* intro = styledLabel(
        QStringLiteral("Read and accept the agreement to use Vintora. The software is provided as is, without "
                       "warranty. It changes server configuration and can move or delete sites and databases, so "
                       "keep your own backups."),
        {.style = TextStyle::callout});
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(new LicenseTextPanel(m_model.agreement() ? m_model.agreement()->text : QString()), 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* quit = new QPushButton(QStringLiteral("Quit"));
    QPushButton* agree = prominentButton(QStringLiteral("Agree"));
    for (QPushButton* button : {quit, agree}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    connect(quit, &QPushButton::clicked, qApp, &QApplication::quit, Qt::QueuedConnection);
    connect(agree, &QPushButton::clicked, this, [this] { m_model.agree(m_dialogs); });
    layout->addLayout(buttons);
    padScaled(screen, layout, 20, 12);
    Look::shared().watch(screen, [buttons] { buttons->setSpacing(Look::shared().rem(8)); });
    return screen;
}

QWidget* LicenseAgreementGate::settingsNotice()
{
    auto* notice = new QWidget;
    auto* layout = new QVBoxLayout(notice);
    // Wrapped, so that at a large text size the notice does not make the window wider than the settings it stands
    // for.
    QLabel* sentence = styledLabel(QStringLiteral("Accept the license agreement in the main window first."));
    sentence->setWordWrap(true);
    sentence->setAlignment(Qt::AlignCenter);
    layout->addWidget(sentence, 0, Qt::AlignCenter);
    padScaled(notice, layout, 40, 0);
    return notice;
}

void LicenseAgreementGate::refresh()
{
    if (m_model.needsAcceptance())
        return;
    if (!m_content) {
        m_content = m_makeContent();
        m_stack->addWidget(m_content);
    }
    m_stack->setCurrentWidget(m_content);
}
