#include "vintora/Forms/TypedText.h"

QString trimmedBlanks(const QString& text)
{
    const auto blank = [&](qsizetype at) { return text[at] == u' ' || text[at] == u'\t'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(start))
        ++start;
    while (end > start && blank(end - 1))
        --end;
    return text.mid(start, end - start);
}
