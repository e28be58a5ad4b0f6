#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A block that Vintora owns inside a file that others write too (the vhosts file, /etc/hosts), fenced by two marker
// lines. A marker counts only as a whole line of its own, blanks and a carriage return aside, so that a site folder
// whose path holds a marker's text never cuts the block short. The block runs from the first end marker that follows
// a start marker back to the nearest start marker above it: a stray start marker left higher up, without its end,
// belongs to the user's text and never takes the lines below it into the block.
struct ManagedBlock {
    // The start marker line begins at `begin`; the end marker line's text ends at `end`, before its line break.
    qsizetype begin = 0;
    qsizetype end = 0;
    // What lies between the two marker lines: from just past the start marker to the start of the end marker line.
    qsizetype contentBegin = 0;
    qsizetype contentEnd = 0;

    static const QString startMarker; // "# VINTORA BEGIN"
    static const QString endMarker;   // "# VINTORA END"

    static std::optional<ManagedBlock> find(QStringView text, QStringView start = startMarker,
                                            QStringView finish = endMarker);

    QStringView content(QStringView text) const { return text.mid(contentBegin, contentEnd - contentBegin); }
};

// `current` with its first managed block cut out, trimmed at both ends, then a blank line and `block` at its end.
// With no complete block, nothing is cut.
QString withBlockAtEnd(const QString& current, const QString& block);
