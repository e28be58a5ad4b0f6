/*
 * Shows a list of steps with their state, and a log beneath them. setRows() and setLog() take the
 * complete content each time and leave the widgets alone when nothing changed. Rows get their
 * fonts and sizes when they are built, so a change of look rebuilds them from m_rows.
 */
#include "vintora/Controls/RecipeProgressList.h"

#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// Base lengths, passed through look.rem() at each use.
constexpr double spacing = 8;
constexpr double logHeight = 90;
constexpr double logPadding = 6;
constexpr double failureWidth = 220;

QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    // Keeps a title or message that contains tags from being rendered as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Two lines at most of a failure, `width` wide, the second elided at its end when more would follow.
QString twoLines(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < 2; line = layout.createLine()) {
        // The width decides where the line breaks, so it has to be set before the line's length is
        // read.
        line.setLineWidth(width);
        const bool last = lines.size() == 1;
        // The second line takes all the remaining text, not just its own part, so that eliding can
        // show that more follows. A text that wraps to three lines gives its first line, then the
        // other two joined and cut to the width.
        const QString rest = text.mid(line.textStart());
        lines.append(last ? QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width)
                          : text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

RecipeProgressList::RecipeProgressList(QWidget* parent)
    : QWidget(parent)
    , m_rowLayout(new QVBoxLayout)
    , m_log(new QPlainTextEdit)
{
    m_log->setReadOnly(true);
    // Set after setReadOnly(), which resets these flags; this adds selection by keyboard.
    m_log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_log->setFrameShape(QFrame::NoFrame);
    m_log->setAccessibleName(QStringLiteral("Log"));
    m_log->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_rowLayout);
    layout->addWidget(m_log);
    // Comes after the layout is installed, because restyle() uses layout() without a check.
    Look::shared().watch(this, [this] {
        restyle();
        rebuildRows();
    });
}

void RecipeProgressList::setRows(const QList<ProgressRow>& rows)
{
    // Equal rows keep their widgets, so repeated updates with the same state cost no rebuild.
    if (rows == m_rows)
        return;
    m_rows = rows;
    rebuildRows();
}

void RecipeProgressList::setLog(const QStringList& lines)
{
    const QString text = lines.join(QLatin1Char('\n'));
    m_log->setVisible(!lines.isEmpty());
    // Unchanged text is not set again, which preserves the reader's selection and scroll position.
    if (text == m_log->toPlainText())
        return;
    m_log->setPlainText(text);
    // Setting the text does not keep the end in view, so the newest lines are scrolled to.
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

void RecipeProgressList::rebuildRows()
{
    // takeAt() hands over the layout item without deleting its widget, so both are deleted here.
    while (QLayoutItem* item = m_rowLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Look& look = Look::shared();
    const QFont caption = look.font({.style = TextStyle::caption});
    for (const ProgressRow& row : m_rows) {
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(look.rem(spacing));
        auto* icon = new StepStateIcon;
        icon->setState(row.state);
        layout->addWidget(icon);
        QLabel* title = plainLabel(row.title);
        title->setFont(look.font({}));
        // A long title takes the room that is left and wraps beside a failure, rather than pushing the row wider
        // than its sheet.
        title->setWordWrap(true);
        layout->addWidget(title, 1);
        if (row.state.kind == StepState::Kind::failed) {
            QLabel* failure = plainLabel(twoLines(row.state.message, caption, look.rem(failureWidth)));
            failure->setFont(caption);
            // The row has space for two lines at most, so the whole message is kept in the
            // tooltip.
            failure->setToolTip(row.state.message.toHtmlEscaped());
            failure->setStyleSheet(QStringLiteral("color: %1;").arg(look.theme().statusError().name()));
            layout->addWidget(failure);
        }
        line->setAccessibleName(row.title);
        m_rowLayout->addWidget(line);
    }
}

void RecipeProgressList::restyle()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    layout()->setSpacing(look.rem(spacing));
    m_rowLayout->setSpacing(look.rem(spacing));
    m_log->setFont(look.font({.style = TextStyle::caption, .monospaced = true}));
    m_log->setFixedHeight(look.rem(logHeight));
    m_log->document()->setDocumentMargin(look.rem(logPadding));
    m_log->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border-radius: %2px; }")
                             .arg(theme.colour(ThemeToken::fieldBg).name(QColor::HexArgb))
                             .arg(look.rem(logPadding)));
}
