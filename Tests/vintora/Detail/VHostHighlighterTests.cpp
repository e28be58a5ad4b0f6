#include "vintora/Detail/VHostHighlighter.h"

#include "Kit/Printing.h"

#include <gmock/gmock.h>

using namespace VHostHighlighter;

namespace {

// The colour of each character of `text`, "." for none: t tag, d directive, s string, c comment.
QString colouring(const QString& text)
{
    QString marks(text.size(), u'.');
    for (const Span& span : spans(text)) {
        const QChar mark = span.colour == ThemeToken::synTag         ? u't'
                           : span.colour == ThemeToken::synDirective ? u'd'
                           : span.colour == ThemeToken::synString    ? u's'
                                                                     : u'c';
        for (qsizetype at = span.start; at < span.start + span.length; ++at)
            marks[at] = mark;
    }
    return marks;
}

} // namespace

TEST(VHostHighlighter, ColoursEachKindAndLetsTheLaterKindWin)
{
    struct Case {
        const char* name;
        QString text;
        QString marks;
    };
    for (const auto& [name, text, marks] : {
             Case{"empty", "", ""},
             Case{"tags", "<VirtualHost *:443>\n</VirtualHost>", "ttttttttttttttttttt.tttttttttttttt"},
             Case{"an indented directive with a quoted path", "  DocumentRoot \"/a b\"", "dddddddddddddd.ssssss"},
             Case{"a comment line", "# note", "cccccc"},
             Case{"a comment after a directive", "ServerName a # b", "dddddddddd...ccc"},
             Case{"a # inside a string", "Header \"x#y\"", "dddddd.ssccc"},
             Case{"a word in another script", "Ädresse x", "ddddddd.."},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(colouring(text), marks);
    }
}
