#include "VintoraCore/Support/ConfigText.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <gmock/gmock.h>

using Encoding = ConfigText::Encoding;

TEST(ConfigText, ReadsUtf8WhenItIsValidAndLatin1ByteForByteOtherwise)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
        Encoding encoding;
    };
    for (const auto& [name, bytes, text, encoding] : {
             Case{"utf-8", "caf\xC3\xA9\n", QStringLiteral(u"café\n"), Encoding::utf8},
             Case{"latin-1", "caf\xE9\n", QStringLiteral(u"café\n"), Encoding::latin1},
             Case{"plain ascii is utf-8", "127.0.0.1 localhost\n", "127.0.0.1 localhost\n", Encoding::utf8},
             Case{"c1 controls map to themselves", "a\x80\x9F", QStringLiteral(u"a\u0080\u009F"), Encoding::latin1},
             Case{"a byte-order mark stays", "\xEF\xBB\xBFx", QStringLiteral(u"\uFEFFx"), Encoding::utf8},
         }) {
        SCOPED_TRACE(name);
        TemporaryFolder folder;
        const ConfigText read = ConfigText::read(folder.write("file", bytes));
        EXPECT_EQ(read.text, text);
        EXPECT_EQ(read.encoding, encoding);
        EXPECT_EQ(read.data(read.text), bytes) << "written back unchanged";
    }
}

TEST(ConfigText, AMissingFileIsEmptyUtf8AndAFolderIsAnError)
{
    TemporaryFolder folder;
    EXPECT_EQ(ConfigText::read(folder.file("missing")), (ConfigText{{}, Encoding::utf8}));
    EXPECT_THROW(ConfigText::read(folder.path()), Error);
}

TEST(ConfigText, Latin1KeepsEveryUntouchedByteAndRefusesWhatItCannotHold)
{
    const ConfigText latin1{QStringLiteral(u"# café\n"), Encoding::latin1};

    EXPECT_EQ(latin1.data(latin1.text + QStringLiteral(u"naïve ½\n")), "# caf\xE9\nna\xEFve \xBD\n");
    try {
        latin1.data(latin1.text + QStringLiteral(u"/Users/a/Sites/a→b\n"));
        ADD_FAILURE() << "an arrow was written in Latin-1";
    } catch (const ConfigText::NotEncodable& refusal) {
        EXPECT_EQ(refusal.encoding(), Encoding::latin1);
        EXPECT_EQ(refusal.message(),
                  "The new content cannot be saved in this file's encoding (Western (ISO Latin 1)).");
        EXPECT_TRUE(refusal.wroteNothing());
    }
    EXPECT_EQ(ConfigText{}.data(QStringLiteral(u"→")), "\xE2\x86\x92");
}
