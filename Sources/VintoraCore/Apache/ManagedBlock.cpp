#include "VintoraCore/Apache/ManagedBlock.h"

const QString ManagedBlock::startMarker = QStringLiteral("# VINTORA BEGIN");
const QString ManagedBlock::endMarker = QStringLiteral("# VINTORA END");

namespace {

struct Line {
    qsizetype begin;
    qsizetype end;  // before the line feed and a carriage return in front of it
    qsizetype next; // past the line feed
};

} // namespace

std::optional<ManagedBlock> ManagedBlock::find(QStringView text, QStringView start, QStringView finish)
{
    std::optional<Line> opened;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype feed = text.indexOf(u'\n', at);
        Line line{at, feed < 0 ? text.size() : feed, feed < 0 ? text.size() : feed + 1};
        if (line.end > line.begin && text[line.end - 1] == u'\r')
            --line.end;
        const QStringView trimmed = text.mid(line.begin, line.end - line.begin).trimmed();
        if (trimmed == start)
            opened = line;
        else if (trimmed == finish && opened)
            return ManagedBlock{opened->begin, line.end, opened->end, line.begin};
        at = line.next;
    }
    return std::nullopt;
}

QString withBlockAtEnd(const QString& current, const QString& block)
{
    QString rest = current;
    if (const auto found = ManagedBlock::find(current))
        rest.remove(found->begin, found->end - found->begin);
    return rest.trimmed() + QStringLiteral("\n\n") + block;
}
