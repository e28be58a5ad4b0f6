#include "vintora/Status/ApacheFailureBanner.h"

#include "vintora/Controls/WidgetParts.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString failureTitle(const ApacheConfigDiagnosis& diagnosis)
{
    if (diagnosis.affectedDomain)
        return QStringLiteral("Apache failed to restart — ") + *diagnosis.affectedDomain + QStringLiteral(" is broken");
    return QStringLiteral("Apache failed to restart");
}

ApacheFailureBanner::ApacheFailureBanner(QWidget* parent)
    : QWidget(parent)
    , m_symbol(new QLabel)
    , m_title(plainLabel())
    , m_summary(plainLabel())
    , m_hints(new QVBoxLayout)
    , m_resolve(new QPushButton(QStringLiteral("Resolve…")))
    , m_recheck(new QPushButton(QStringLiteral("Re-check")))
    , m_output(new QPushButton(QStringLiteral("Show Output")))
    , m_dismiss(new QPushButton(QStringLiteral("Dismiss")))
{
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("ApacheFailureBanner"));
    m_title->setWordWrap(true);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_resolve, m_recheck, m_output, m_dismiss})
        buttons->addWidget(button);
    buttons->addStretch();
    connect(m_resolve, &QPushButton::clicked, this, &ApacheFailureBanner::resolveRequested);
    connect(m_recheck, &QPushButton::clicked, this, &ApacheFailureBanner::recheckRequested);
    connect(m_dismiss, &QPushButton::clicked, this, &ApacheFailureBanner::dismissRequested);
    connect(m_output, &QPushButton::clicked, this, &ApacheFailureBanner::toggleOutput);

    auto* text = new QVBoxLayout;
    text->addWidget(m_title);
    text->addWidget(m_summary);
    text->addLayout(m_hints);
    text->addLayout(buttons);

    auto* row = new QHBoxLayout(this);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addLayout(text, 1);
    Look::shared().watch(this, [this] { restyle(); });
}

void ApacheFailureBanner::present(const ApacheConfigDiagnosis& diagnosis, bool canResolve)
{
    if (m_popover && diagnosis != m_diagnosis)
        m_popover->close();
    m_diagnosis = diagnosis;
    m_title->setText(failureTitle(diagnosis));
    m_summary->setText(diagnosis.summary);
    m_resolve->setVisible(canResolve);
    m_resolve->setDefault(canResolve);
    m_recheck->setDefault(!canResolve);
    restyle();
    QWidget::show();
}

void ApacheFailureBanner::restyle()
{
    Look& look = Look::shared();
    const Theme theme = look.theme();
    const QColor error = theme.statusError();
    setStyleSheet(
        QStringLiteral("#ApacheFailureBanner { background: %1; border-bottom: 1px solid %2; }")
            .arg(withOpacity(error, 0.08).name(QColor::HexArgb), withOpacity(error, 0.3).name(QColor::HexArgb)));
    layout()->setContentsMargins(look.rem(12), look.rem(12), look.rem(12), look.rem(12));
    layout()->setSpacing(look.rem(10));
    m_hints->setSpacing(look.rem(6));
    const int symbol = QFontMetrics(look.font({.style = TextStyle::subheadline})).height();
    m_symbol->setPixmap(Icons::pixmap(u"xmark.octagon.fill", error, symbol, devicePixelRatioF()));
    m_title->setFont(look.font({.style = TextStyle::subheadline, .weight = QFont::DemiBold}));
    m_summary->setFont(look.font({.style = TextStyle::caption, .monospaced = true}));
    m_summary->setStyleSheet(QStringLiteral("color: %1;").arg(theme.textMuted().name(QColor::HexArgb)));

    while (QLayoutItem* item = m_hints->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QFont caption = look.font({.style = TextStyle::caption});
    for (const QString& hint : m_diagnosis.hints) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(look.rem(4));
        auto* arrow = new QLabel;
        arrow->setPixmap(Icons::pixmap(u"arrow.turn.down.right", theme.textMuted(), QFontMetrics(caption).height(),
                                       devicePixelRatioF()));
        QLabel* text = plainLabel();
        text->setText(hint);
        text->setWordWrap(true);
        text->setFont(caption);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(theme.textMuted().name(QColor::HexArgb)));
        line->addWidget(arrow, 0, Qt::AlignTop);
        line->addWidget(text, 1);
        m_hints->addWidget(row);
    }
    for (QPushButton* button : {m_resolve, m_recheck, m_output, m_dismiss})
        button->setFont(look.font({.style = TextStyle::callout}));
}

void ApacheFailureBanner::toggleOutput()
{
    if (m_popover) {
        m_popover->close();
        return;
    }
    Look& look = Look::shared();
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popover);
    auto* output = new QPlainTextEdit(m_diagnosis.rawOutput);
    output->setReadOnly(true);
    output->setAccessibleName(QStringLiteral("Apache output"));
    output->setFont(look.font({.style = TextStyle::caption, .monospaced = true}));
    layout->addWidget(output);
    popover->resize(look.rem(520), look.rem(220));
    placeBelow(popover, m_output);
    m_popover = popover;
    popover->show();
}
