/*
 * Draws the two warning banners of a site and picks the short message out of Apache's output. Each
 * banner builds its widgets once in the constructor, takes the changing text through present, and
 * sets fonts, colours and sizes in restyle, which also runs when the look changes. The buttons do
 * no work on the site: they emit signals for the owner, except for the log button, which opens and
 * closes a popover of its own.
 */
#include "vintora/Detail/SiteBanners.h"

#include "vintora/Controls/ElidingLabel.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// HexArgb writes #AARRGGBB, which Qt style sheets read, so a translucent colour keeps its alpha.
QString colourRule(const QColor& colour)
{
    return QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb));
}

} // namespace

QString configErrorMessage(const QString& output)
{
    // Apache warns of lesser things (a missing document root) before it names what it refused.
    std::optional<QString> warning;
    for (const QString& line : output.split(u'\n')) {
        const QString said = line.trimmed();
        // The whole trimmed line has to match: a line that says more after "Syntax OK" counts as a
        // message.
        if (said.isEmpty() || said == u"Syntax OK")
            continue;
        // Case matters here, and the word may stand anywhere in the line, as a log prefix can come
        // before it.
        if (!said.contains(u"Warning:"))
            return said;
        // Only the first warning is kept; later ones do not replace it.
        if (!warning)
            warning = said;
    }
    return warning.value_or(output.trimmed());
}

ConfigErrorBanner::ConfigErrorBanner(QWidget* parent)
    : QFrame(parent)
    , m_symbol(new QLabel)
    , m_title(plainLabel(QStringLiteral("Apache rejected the new config")))
    , m_message(plainLabel())
    , m_revert(textButton(QStringLiteral("Revert")))
    , m_showLog(textButton(QStringLiteral("Show Log")))
{
    followTextScale(this);
    // The name is what the selector in restyle matches, so that background and border stay on the
    // banner and do not spread to the labels and buttons inside.
    setObjectName(QStringLiteral("ConfigErrorBanner"));
    m_message->setWordWrap(true);
    // Cut below the second line: a longer message would otherwise be centred and lose its first line too.
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(m_title);
    text->addWidget(m_message);
    auto* row = new QHBoxLayout(this);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
    row->addWidget(m_revert, 0, Qt::AlignVCenter);
    row->addWidget(m_showLog, 0, Qt::AlignVCenter);
    connect(m_revert, &QPushButton::clicked, this, &ConfigErrorBanner::revertRequested);
    connect(m_showLog, &QPushButton::clicked, this, &ConfigErrorBanner::toggleLog);
    Look::shared().watch(this, [this] { restyle(); });
}

// Presenting an equal error again leaves an open popover alone.
void ConfigErrorBanner::present(const ConfigError& error)
{
    // The popover's label took its text from the old error when it was opened and is not updated,
    // so it must go. The comparison needs the old m_error and so comes before the assignment.
    if (m_popover && error != m_error)
        m_popover->close();
    m_error = error;
    m_message->setText(error.message);
    restyle();
}

void ConfigErrorBanner::restyle()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const QColor error = theme.statusError();
    setStyleSheet(
        QStringLiteral("#ConfigErrorBanner { background: %1; border: none; border-bottom: 1px solid %2; }")
            .arg(withOpacity(error, 0.08).name(QColor::HexArgb), withOpacity(error, 0.3).name(QColor::HexArgb)));
    layout()->setContentsMargins(look.rem(10), look.rem(10), look.rem(10), look.rem(10));
    layout()->setSpacing(look.rem(10));
    const QFont title = look.font({.style = TextStyle::subheadline, .weight = QFont::DemiBold});
    m_symbol->setPixmap(Icons::pixmap(u"xmark.octagon.fill", error, QFontMetrics(title).height(), devicePixelRatioF()));
    m_title->setFont(title);
    const QFont caption = look.font({.style = TextStyle::caption, .monospaced = true});
    m_message->setFont(caption);
    m_message->setStyleSheet(colourRule(theme.textMuted()));
    // Two lines at most: the rest is behind "Show Log".
    m_message->setMaximumHeight(QFontMetrics(caption).lineSpacing() * 2);
    for (QPushButton* button : {m_revert, m_showLog})
        button->setFont(look.font({.style = TextStyle::callout}));
}

// A popover is built for each opening and deleted when it closes. m_popover is a QPointer, which
// turns null with the deletion, so a later click builds a new one from the current error.
void ConfigErrorBanner::toggleLog()
{
    if (m_popover) {
        m_popover->close();
        return;
    }
    const Look& look = Look::shared();
    // As a Qt::Popup it also closes on a click outside, without passing through this method. The
    // banner as parent deletes it if the banner goes first.
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    // The label takes the width of the view, so its text wraps and only the height has to scroll.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QLabel* output = plainLabel(m_error.fullOutput);
    output->setWordWrap(true);
    output->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    output->setTextInteractionFlags(Qt::TextSelectableByMouse);
    output->setMargin(look.rem(8));
    output->setFont(look.font({.style = TextStyle::caption, .monospaced = true}));
    output->setAccessibleName(QStringLiteral("Apache output"));
    scroll->setWidget(output);
    layout->addWidget(scroll);
    popover->resize(look.rem(500), look.rem(200));
    placeBelow(popover, m_showLog);
    m_popover = popover;
    popover->show();
}

MissingFolderBanner::MissingFolderBanner(QWidget* parent)
    : QFrame(parent)
    , m_symbol(new QLabel)
    , m_title(plainLabel(QStringLiteral("Folder not found")))
    , m_text(plainLabel(QStringLiteral("Apache can't serve this site because its document root no longer exists. "
                                       "It was probably moved, renamed, or deleted.")))
    , m_path(new ElidingLabel)
    , m_relocate(textButton(QStringLiteral("Relocate…")))
    , m_remove(textButton(QStringLiteral("Remove Site…")))
{
    followTextScale(this);
    setObjectName(QStringLiteral("MissingFolderBanner"));
    m_text->setWordWrap(true);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_relocate->setDefault(true);
    // The object names of both buttons are symbol names: restyle reads them to draw the icons, so
    // renaming one changes its picture.
    m_relocate->setObjectName(QStringLiteral("folder.badge.questionmark"));
    m_remove->setObjectName(QStringLiteral("trash"));
    auto* title = new QHBoxLayout;
    title->addWidget(m_symbol);
    title->addWidget(m_title, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_relocate);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    auto* stack = new QVBoxLayout(this);
    stack->addLayout(title);
    stack->addWidget(m_text);
    stack->addWidget(m_path);
    stack->addLayout(buttons);
    connect(m_relocate, &QPushButton::clicked, this, &MissingFolderBanner::relocateRequested);
    connect(m_remove, &QPushButton::clicked, this, &MissingFolderBanner::removeRequested);
    Look::shared().watch(this, [this] { restyle(); });
}

// Only the path differs between sites; the other texts are fixed in the constructor.
void MissingFolderBanner::present(const QString& path)
{
    m_path->setFullText(path);
}

// The pixmap and icons are drawn in fixed colours and sizes, so a new theme or text scale needs
// them made again, not just new style sheets.
void MissingFolderBanner::restyle()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const QColor error = theme.statusError();
    // The radius is a number and so goes in by its own arg call; the form of arg with several
    // values takes strings only.
    setStyleSheet(QStringLiteral("#MissingFolderBanner { background: %1; border: none; border-radius: %2px; }")
                      .arg(withOpacity(error, 0.08).name(QColor::HexArgb))
                      .arg(look.rem(8)));
    layout()->setSpacing(look.rem(8));
    const QFont headline = look.font({.style = TextStyle::headline});
    m_symbol->setPixmap(
        Icons::pixmap(u"exclamationmark.triangle.fill", error, QFontMetrics(headline).height(), devicePixelRatioF()));
    m_title->setFont(headline);
    m_title->setStyleSheet(colourRule(error));
    m_text->setFont(look.font({.style = TextStyle::subheadline}));
    m_text->setStyleSheet(colourRule(theme.textMuted()));
    m_path->setFont(look.font({.style = TextStyle::caption, .monospaced = true}));
    m_path->setStyleSheet(colourRule(theme.textMuted()));
    const QFont button = look.font({.style = TextStyle::callout});
    m_relocate->setFont(button);
    m_remove->setFont(button);
    m_remove->setStyleSheet(colourRule(error));
    // The icons are as high as a line of the button's font, and so grow with the text scale.
    const int side = QFontMetrics(button).height();
    m_relocate->setIcon(Icons::icon(m_relocate->objectName(), theme.primaryText(), theme.textMuted()));
    m_remove->setIcon(Icons::icon(m_remove->objectName(), error, theme.textMuted()));
    m_relocate->setIconSize({side, side});
    m_remove->setIconSize({side, side});
}
