#pragma once

#include "VintoraCore/Appearance/ThemeToken.h"

#include <QList>
#include <QString>

class QTextDocument;

// Colours a generated virtual host for display: tags, directive names, quoted strings and comments, each in one of
// the theme's syntax colours. Tags and strings may run across lines, so the spans are found over the whole text,
// and where they overlap the later kind wins: comments over strings over directives over tags.
namespace VHostHighlighter {

struct Span {
    qsizetype start = 0;
    qsizetype length = 0;
    ThemeToken colour = ThemeToken::synTag;
    bool operator==(const Span&) const = default;
};

// The coloured runs of `text`, in order, without gaps filled: characters outside every match keep the view's colour.
QList<Span> spans(const QString& text);
// `text` in `document`, coloured with the current theme.
void highlight(QTextDocument& document, const QString& text);

} // namespace VHostHighlighter
