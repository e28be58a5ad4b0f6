#include "vintora/Logs/LogPane.h"

#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/Opener.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Theme/AppDefaults.h"
#include "vintora/Theme/Look.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Without the "vn." of the app's other keys: one choice for every site, kept as the app always kept it.
const QString expandedKey = QStringLiteral("logPaneExpanded");

QColor levelColour(LogLevel level, const Theme& theme)
{
    switch (level) {
    case LogLevel::debug:
    case LogLevel::info:
        return theme.textMuted();
    case LogLevel::notice:
        return theme.primaryText();
    case LogLevel::warning:
        return theme.statusWarn();
    case LogLevel::error:
    case LogLevel::critical:
        return theme.statusError();
    }
    return theme.textMuted();
}

QToolButton* iconButton(const QString& title, const QString& help)
{
    auto* button = new QToolButton;
    button->setText(title);
    button->setToolTip(help.toHtmlEscaped());
    button->setAccessibleName(title);
    return button;
}

QLineEdit* filterField()
{
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Filter logs…"));
    field->setAccessibleName(QStringLiteral("Filter logs"));
    field->setClearButtonEnabled(true);
    // The field's own clear button shows only while there is text, and carries the action's help.
    if (auto* clear = field->findChild<QAction*>())
        clear->setToolTip(QStringLiteral("Clear filter"));
    return field;
}

} // namespace

LogPane::LogPane(const Domain& site, LogFollower::Setting setting, QWidget* parent)
    : QWidget(parent)
    , m_follower(site, std::move(setting))
    , m_expanded(appDefaults().value(expandedKey, false).toBool())
{
    followTextScale(this);
    build();
    connect(&m_follower, &LogFollower::linesChanged, this, &LogPane::update);
    connect(qApp, &QApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_expanded)
            m_follower.resume();
        else if (state != Qt::ApplicationActive)
            m_follower.suspend();
    });
    Look::shared().watch(this, [this] { restyle(); });
    setExpanded(m_expanded);
}

void LogPane::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    m_toggle = new QToolButton;
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_toggle, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    header->addWidget(m_toggle);
    m_chips = new QHBoxLayout;
    header->addLayout(m_chips);
    header->addStretch();
    m_showHide = textButton(QString());
    m_showHide->setFlat(true);
    connect(m_showHide, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
    header->addWidget(m_showHide);
    layout->addLayout(header);

    m_box = new QFrame;
    m_box->setObjectName(QStringLiteral("LogBox"));
    auto* box = new QVBoxLayout(m_box);
    auto* controls = new QHBoxLayout;
    m_filter = filterField();
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_follower.buffer().filter = text;
        rebuild();
    });
    controls->addWidget(m_filter, 1);
    m_level = new QComboBox;
    m_level->setAccessibleName(QStringLiteral("Level"));
    m_level->setToolTip(QStringLiteral("Minimum log level"));
    for (const LogLevelChoice& choice : logLevelChoices)
        m_level->addItem(QString::fromUtf8(choice.label), int(choice.minimum));
    connect(m_level, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_follower.buffer().minLevel = LogLevel(m_level->itemData(index).toInt());
        rebuild();
    });
    controls->addWidget(m_level);
    m_pause = iconButton(QStringLiteral("Pause"), QStringLiteral("Pause live log updates (new lines are buffered)"));
    connect(m_pause, &QToolButton::clicked, this, [this] {
        m_follower.buffer().togglePause();
        const bool paused = m_follower.buffer().paused();
        m_pause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
        m_pause->setAccessibleName(m_pause->text());
        m_pause->setToolTip(paused ? QStringLiteral("Resume following the logs")
                                   : QStringLiteral("Pause live log updates (new lines are buffered)"));
        update();
    });
    QToolButton* clear =
        iconButton(QStringLiteral("Clear"), QStringLiteral("Clear the log view (log files on disk are not touched)"));
    connect(clear, &QToolButton::clicked, this, [this] {
        m_follower.buffer().clear();
        rebuild();
    });
    m_copy = iconButton(QStringLiteral("Copy"), QStringLiteral("Copy all visible log lines to clipboard"));
    connect(m_copy, &QToolButton::clicked, this, &LogPane::copy);
    QToolButton* reveal =
        iconButton(QStringLiteral("Reveal in Finder"), QStringLiteral("Reveal the Apache log folder in Finder"));
    connect(reveal, &QToolButton::clicked, this, [this] {
        const QString folder =
            m_follower.sources().isEmpty() ? QString() : QFileInfo(m_follower.sources().first().path).path();
        ignoringFailure("a folder that cannot be shown leaves nothing behind",
                        [&] { Opener::shared().openFolder(folder); });
    });
    for (QToolButton* button : {m_pause, clear, m_copy, reveal})
        controls->addWidget(button);
    box->addLayout(controls);

    m_stack = new QStackedWidget;
    m_empty = plainLabel();
    m_empty->setAlignment(Qt::AlignCenter);
    m_lines = new QPlainTextEdit;
    m_lines->setReadOnly(true);
    m_lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_lines->setMaximumBlockCount(int(LogBuffer::limit));
    m_lines->setAccessibleName(QStringLiteral("Log lines"));
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_lines);
    box->addWidget(m_stack);
    layout->addWidget(m_box);
}

void LogPane::setExpanded(bool expanded)
{
    m_expanded = expanded;
    appDefaults().setValue(expandedKey, expanded);
    m_toggle->setText((expanded ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + QStringLiteral("Logs"));
    m_toggle->setToolTip(expanded ? QStringLiteral("Hide logs")
                                  : QStringLiteral("Follow this site's Apache and PHP logs"));
    m_showHide->setText(expanded ? QStringLiteral("Hide Logs") : QStringLiteral("Show Logs"));
    m_box->setVisible(expanded);
    if (expanded)
        m_follower.start();
    else
        m_follower.stop();
    rebuildChips();
    rebuild();
}

void LogPane::rebuildChips()
{
    clearLayout(m_chips);
    if (!m_expanded)
        return;
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    // The chips' lengths follow the text size; their font is given after the style sheet, which would reset it.
    const QString shape =
        QStringLiteral("border-radius: %1px; padding: %2px %3px;").arg(look.rem(9)).arg(look.rem(2)).arg(look.rem(8));
    for (const LogSource& source : m_follower.sources()) {
        const LogSource::Kind kind = source.kind;
        const bool shown = !m_follower.buffer().hiddenKinds.contains(kind);
        auto* chip = new QToolButton;
        chip->setText(logKindLabel(kind));
        chip->setCheckable(true);
        chip->setChecked(shown);
        chip->setAccessibleName(logKindLabel(kind));
        chip->setToolTip((shown ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + logKindLabel(kind)
                         + QStringLiteral(" lines"));
        chip->setStyleSheet(shown ? QStringLiteral("QToolButton { background: %1; color: %2; %3 }")
                                        .arg(theme.colour(ThemeToken::chipBg).name(QColor::HexArgb),
                                             theme.colour(ThemeToken::chipText).name(QColor::HexArgb), shape)
                                  : QStringLiteral("QToolButton { color: %1; border: 1px solid %2; %3 }")
                                        .arg(theme.textMuted().name(QColor::HexArgb),
                                             theme.colour(ThemeToken::fieldBorder).name(QColor::HexArgb), shape));
        chip->setFont(look.font({.style = TextStyle::callout, .weight = shown ? QFont::Medium : QFont::Normal}));
        connect(chip, &QToolButton::clicked, this, [this, kind] {
            QSet<LogSource::Kind>& hidden = m_follower.buffer().hiddenKinds;
            if (!hidden.remove(kind))
                hidden.insert(kind);
            rebuildChips();
            rebuild();
        });
        m_chips->addWidget(chip);
    }
}

void LogPane::rebuild()
{
    m_lines->clear();
    m_shownUpTo = m_follower.buffer().entries().isEmpty() ? m_follower.buffer().nextID()
                                                          : m_follower.buffer().entries().first().id;
    update();
}

void LogPane::update()
{
    const LogBuffer& buffer = m_follower.buffer();
    const auto& entries = buffer.entries();
    // A buffer emptied by a new start: start over. Lines that the buffer drops from its front the list drops too, as
    // it keeps no more lines than the buffer does.
    if (entries.isEmpty() && !m_lines->document()->isEmpty())
        return rebuild();
    const Theme theme = Look::shared().theme();
    QTextCursor cursor(m_lines->document());
    cursor.movePosition(QTextCursor::End);
    // One edit for the whole batch: the list lays itself out, and drops the lines past its limit, once, and not
    // at every line of a chatty log.
    cursor.beginEditBlock();
    bool added = false;
    for (const LogBuffer::Entry& entry : entries) {
        if (entry.id < m_shownUpTo || !buffer.passes(entry.line))
            continue;
        QTextCharFormat format;
        format.setForeground(levelColour(entry.line.level, theme));
        if (!m_lines->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(entry.line.text, format);
        added = true;
    }
    cursor.endEditBlock();
    if (!entries.isEmpty())
        m_shownUpTo = entries.last().id + 1;
    // The list follows the newest line unless paused.
    if (added && !buffer.paused())
        m_lines->verticalScrollBar()->setValue(m_lines->verticalScrollBar()->maximum());
    const bool anyShown = !m_lines->document()->isEmpty();
    m_stack->setCurrentWidget(anyShown ? static_cast<QWidget*>(m_lines) : m_empty);
    if (!anyShown)
        m_empty->setText(buffer.emptyMessage(m_follower.filesExist()));
    if (m_chips->count() != m_follower.sources().size() && m_expanded)
        rebuildChips();
}

QString LogPane::shownText() const
{
    return m_lines->document()->isEmpty() ? QString() : m_lines->toPlainText();
}

void LogPane::copy()
{
    QApplication::clipboard()->setText(m_follower.buffer().visibleText());
    m_copy->setText(QStringLiteral("Copied"));
    QTimer::singleShot(1500, m_copy, [copy = m_copy] { copy->setText(QStringLiteral("Copy")); });
}

void LogPane::restyle()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    m_toggle->setFont(look.font({.style = TextStyle::subheadline, .weight = QFont::DemiBold}));
    m_showHide->setFont(look.font({.style = TextStyle::caption, .weight = QFont::Medium}));
    m_box->setStyleSheet(QStringLiteral("#LogBox { background: %1; border: 1px solid %2; border-radius: %3px; }")
                             .arg(theme.colour(ThemeToken::fieldBg).name(QColor::HexArgb),
                                  theme.colour(ThemeToken::fieldBorder).name(QColor::HexArgb))
                             .arg(look.rem(8)));
    // What lies in a box with a style sheet of its own takes no font from the pane, so each gets the text size.
    for (QWidget* inside : m_box->findChildren<QWidget*>())
        inside->setFont(look.font({}));
    m_lines->setFont(look.font({.size = 11, .monospaced = true}));
    m_lines->setFixedHeight(look.rem(260));
    m_empty->setMinimumHeight(look.rem(200));
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(theme.textMuted().name(QColor::HexArgb)));
    m_stack->setFixedHeight(look.rem(260));
    rebuildChips();
    rebuild();
}
