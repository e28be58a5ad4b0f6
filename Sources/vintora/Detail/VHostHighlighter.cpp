#include "vintora/Detail/VHostHighlighter.h"

#include "vintora/Theme/Look.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>
#include <vector>

namespace VHostHighlighter {

namespace {

struct Pass {
    const char* pattern;
    bool lines;
    ThemeToken colour;
};

// \w and \s take every script, as the system's own patterns do.
constexpr Pass passes[] = {{R"(<[/]?\w[^>]*>)", false, ThemeToken::synTag},
                           {R"(^\s*\w+)", true, ThemeToken::synDirective},
                           {R"("[^"]*")", false, ThemeToken::synString},
                           {R"(#.*$)", true, ThemeToken::synComment}};

} // namespace

QList<Span> spans(const QString& text)
{
    std::vector<std::optional<ThemeToken>> colours(size_t(text.size()));
    for (const Pass& pass : passes) {
        QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
        if (pass.lines)
            options |= QRegularExpression::MultilineOption;
        const QRegularExpression expression(QString::fromUtf8(pass.pattern), options);
        auto matches = expression.globalMatch(text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            for (qsizetype at = match.capturedStart(); at < match.capturedEnd(); ++at)
                colours[size_t(at)] = pass.colour;
        }
    }
    QList<Span> runs;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const auto colour = colours[size_t(at)];
        if (!colour)
            continue;
        if (!runs.isEmpty() && runs.last().colour == *colour && runs.last().start + runs.last().length == at)
            ++runs.last().length;
        else
            runs.append({at, 1, *colour});
    }
    return runs;
}

void highlight(QTextDocument& document, const QString& text)
{
    document.setPlainText(text);
    const Theme theme = Look::shared().theme();
    QTextCursor cursor(&document);
    for (const Span& span : spans(text)) {
        cursor.setPosition(int(span.start));
        cursor.setPosition(int(span.start + span.length), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(theme.colour(span.colour));
        cursor.mergeCharFormat(format);
    }
}

} // namespace VHostHighlighter
