#include "vintora/Theme/Icons.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <gmock/gmock.h>

namespace {

// The symbol names that the app's sources hand to the icons: every lower-case literal on a line that draws an icon,
// names a button's symbol or a size mark, and the dotted ones given to toolbar buttons as their object names.
QSet<QString> namesUsed()
{
    static const QRegularExpression literal(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)")re"));
    static const QRegularExpression drawing(QStringLiteral(R"(Icons::|symbol|Mark\{|actionButton\()"));
    static const QRegularExpression naming(QStringLiteral(R"(setObjectName\()"));
    QSet<QString> names;
    QDirIterator files(QStringLiteral(VINTORA_APP_SOURCES), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const bool draws = drawing.match(line).hasMatch();
            if (!draws && !naming.match(line).hasMatch())
                continue;
            for (auto found = literal.globalMatch(line); found.hasNext();) {
                const QString name = found.next().captured(1);
                if (draws || name.contains(u'.'))
                    names.insert(name);
            }
        }
    }
    return names;
}

bool drawsInTint(const QString& name)
{
    const QImage image = Icons::pixmap(name, Qt::red, 24).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).alpha() > 200)
                return true;
    return false;
}

} // namespace

TEST(Symbols, EverySymbolTheAppNamesIsDrawn)
{
    const QSet<QString> used = namesUsed();
    // The scan sees the detail pane's own action row, or it sees nothing at all.
    ASSERT_TRUE(used.contains(QStringLiteral("globe")));
    ASSERT_TRUE(used.contains(QStringLiteral("arrow.clockwise")));
    for (const QString& name : used) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(Icons::exists(name));
    }
}

TEST(Symbols, TheSymbolsOfTheSheetsMenusAndBannersAreDrawnInTheirTint)
{
    for (const char* name : {"archivebox.fill",
                             "checkmark",
                             "checkmark.seal",
                             "chevron.down",
                             "doc.on.doc",
                             "doc.text.magnifyingglass",
                             "ellipsis",
                             "envelope.badge",
                             "exclamationmark.triangle",
                             "externaldrive.badge.plus",
                             "externaldrive.badge.timemachine",
                             "folder",
                             "folder.badge.questionmark",
                             "globe",
                             "link",
                             "minus.circle",
                             "pause.circle",
                             "pause.fill",
                             "pencil",
                             "person.2.fill",
                             "play.fill",
                             "safari",
                             "terminal",
                             "trash"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(drawsInTint(QString::fromLatin1(name)));
    }
}
