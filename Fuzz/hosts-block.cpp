// The managed block of /etc/hosts. Its rewrite keeps every line of the user's outside the block and, unless the
// file holds a second block, puts the block where the next rewrite finds it again.
#include "FuzzInput.h"
#include "OutsideBlock.h"
#include "VintoraCore/Apache/HostsFile.h"
#include "VintoraCore/Apache/ManagedBlock.h"

namespace {

// The lines that do not belong to the first complete block, without the blanks at their ends.
QStringList linesOutsideBlock(const QString& text)
{
    QStringList lines;
    for (const QString& line : outsideFirstBlock(text).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    return lines;
}

bool holdsLinesInOrder(const QString& text, const QStringList& lines)
{
    qsizetype at = 0;
    for (const QString& line : lines) {
        at = text.indexOf(line, at);
        if (at < 0)
            return false;
        at += line.size();
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString current = FuzzInput::text(data, size);
    const QList<Domain> sites{Domain{.name = QStringLiteral("shop.test"), .aliases = QStringLiteral("www.shop.test")},
                              Domain{.name = QStringLiteral("blog.test")}};
    const QString written = HostsFile::generateHostsContent(current, sites);

    FuzzInput::require(holdsLinesInOrder(written, linesOutsideBlock(current)), "every line outside the block stays");
    if (keepsAnotherBlock(current))
        return 0;
    const auto block = ManagedBlock::find(written);
    FuzzInput::require(
        block && written.mid(block->begin, block->end - block->begin) + u'\n' == HostsFile::hostsBlock(sites),
        "the block written is the block read");
    FuzzInput::require(HostsFile::generateHostsContent(written, sites) == written, "a second rewrite changes nothing");
    return 0;
}
