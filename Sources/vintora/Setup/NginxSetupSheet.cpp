#include "vintora/Setup/NginxSetupSheet.h"

#include "VintoraCore/Nginx/NginxSetup.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/ThreadHandOff.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Controls/Spinner.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace {

constexpr TextLook caption{.style = TextStyle::caption};

QWidget* stepRow(const QString& text)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bullet = new QLabel;
    QLabel* label = styledLabel(text, {.style = TextStyle::callout});
    label->setWordWrap(true);
    layout->addWidget(bullet, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    Look::shared().watch(row, [row, bullet, layout] {
        const Look& look = Look::shared();
        layout->setSpacing(look.rem(6));
        bullet->setContentsMargins(0, look.rem(5), 0, 0);
        bullet->setPixmap(Icons::pixmap(u"circle.fill", look.theme().colour(ThemeToken::textMuted), look.rem(5),
                                        row->devicePixelRatioF()));
    });
    return row;
}

} // namespace

NginxSetupRun liveNginxSetup()
{
    return [](const auto& progress) { NginxSetup::live().run(progress); };
}

NginxSetupSheet::NginxSetupSheet(std::function<void()> onFinished, QWidget* window, NginxSetupRun setup)
    : Sheet(window)
    , m_onFinished(std::move(onFinished))
    , m_setup(std::move(setup))
    , m_logLines(new QVBoxLayout)
    , m_errorLabel(styledLabel({}, caption, ThemeToken::statusError))
    , m_ready(symbolLabel(u"checkmark.circle.fill", QStringLiteral("nginx is ready."), {}, ThemeToken::statusOK))
    , m_spinner(new Spinner)
    , m_dismiss(new QPushButton)
    , m_setUp(prominentButton(QStringLiteral("Set Up")))
{
    setWindowTitle(QStringLiteral("Set up nginx"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* steps = new QVBoxLayout;
    steps->addWidget(stepRow(QStringLiteral("Install nginx with Homebrew")));
    steps->addWidget(
        stepRow(QStringLiteral("Enable Apache's proxy modules (httpd.conf is backed up and checked first)")));
    QLabel* note = styledLabel(QStringLiteral("nginx runs as you on 127.0.0.1. Apache keeps ports 80 and 443 and "
                                              "forwards nginx sites to it, so no administrator rights and no "
                                              "firewall rules are needed."),
                               caption, ThemeToken::textMuted);
    note->setWordWrap(true);

    m_dismiss->setAutoDefault(false);
    m_setUp->setDefault(true);
    connect(m_dismiss, &QPushButton::clicked, this, &Sheet::finish);
    connect(m_setUp, &QPushButton::clicked, this, [this] { run(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_spinner);
    buttons->addStretch();
    buttons->addWidget(m_dismiss);
    buttons->addWidget(m_setUp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        styledLabel(QStringLiteral("Set up nginx"), {.style = TextStyle::title3, .weight = QFont::DemiBold}));
    layout->addLayout(steps);
    layout->addWidget(note);
    layout->addLayout(m_logLines);
    layout->addWidget(m_errorLabel);
    layout->addWidget(m_ready);
    layout->addLayout(buttons);
    Look::shared().watch(this, [this, layout, steps] {
        const Look& look = Look::shared();
        const int edge = look.rem(20);
        layout->setContentsMargins(edge, edge, edge, edge);
        layout->setSpacing(look.rem(12));
        steps->setSpacing(look.rem(4));
        fitToWidth(this, look.rem(460));
    });
    refresh();
}

QCoro::Task<> NginxSetupSheet::run()
{
    m_running = true;
    m_error.reset();
    m_log.clear();
    refresh();
    // The sheet may close while the setup runs; the setup and the report to the presenter go on without it.
    QPointer<NginxSetupSheet> self(this);
    const auto onFinished = m_onFinished;
    auto progress = [self](const QString& line) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), HandedOver([self, line] {
                                      if (self) {
                                          self->m_log.append(line);
                                          self->refresh();
                                      }
                                  }));
    };
    std::optional<QString> failure;
    try {
        co_await background([setup = m_setup, progress] { setup(progress); });
    } catch (const Error& error) {
        failure = error.message();
    }
    if (self) {
        self->m_error = failure;
        self->m_done = !failure;
        self->m_running = false;
        self->refresh();
    }
    if (onFinished)
        onFinished();
}

void NginxSetupSheet::refresh()
{
    while (QLayoutItem* item = m_logLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& line : m_log)
        m_logLines->addWidget(styledLabel(line, caption, ThemeToken::textMuted));
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_ready->setVisible(m_done);
    m_spinner->setVisible(m_running);
    m_dismiss->setText(m_done ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    m_setUp->setVisible(!m_done);
    m_setUp->setEnabled(!m_running);
    fitToWidth(this, Look::shared().rem(460));
}
