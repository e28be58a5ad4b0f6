#include "VintoraCore/Support/PropertyList.h"

#include "Kit/Printing.h"
#include "VintoraCore/Support/Error.h"

#include <QDateTime>
#include <QSize>
#include <QTimeZone>

#include <gmock/gmock.h>

TEST(PropertyList, WritesALaunchdJobAsLaunchdReadsIt)
{
    const QVariantMap job{
        {"Label", "org.vintora.fpm.8.2"},
        {"ProgramArguments", QVariantList{"/opt/homebrew/opt/php@8.2/sbin/php-fpm", "--fpm-config", "/a&b/<c>"}},
        {"RunAtLoad", true},
        {"KeepAlive", false},
        {"Nice", 5},
        {"EnvironmentVariables", QVariantMap()},
    };
    EXPECT_EQ(QString::fromUtf8(propertyListXml(job, {.indent = "    "})), R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>EnvironmentVariables</key>
    <dict/>
    <key>KeepAlive</key>
    <false/>
    <key>Label</key>
    <string>org.vintora.fpm.8.2</string>
    <key>Nice</key>
    <integer>5</integer>
    <key>ProgramArguments</key>
    <array>
        <string>/opt/homebrew/opt/php@8.2/sbin/php-fpm</string>
        <string>--fpm-config</string>
        <string>/a&amp;b/&lt;c&gt;</string>
    </array>
    <key>RunAtLoad</key>
    <true/>
</dict>
</plist>
)");
}

TEST(PropertyList, ReadsBackEveryKindOfValueItWrites)
{
    const QVariantMap document{
        {"text", QStringLiteral(u"\"quoted\" & <café>")},
        {"empty", QString()},
        {"negative", qint64(-42)},
        {"large", qint64(1) << 40},
        {"real", 0.1},
        {"yes", true},
        {"no", false},
        {"when", QDateTime(QDate(2026, 12, 21), QTime(4, 29, 36), QTimeZone::utc())},
        {"bytes", QByteArray("\x00\xFFsha", 5)},
        {"list", QVariantList{1, QVariantList(), QVariantMap{{"k", "v"}}}},
    };
    EXPECT_EQ(readPropertyList(propertyListXml(document)), QVariant(document));
}

TEST(PropertyList, ReadsWhatOtherToolsPrint)
{
    const QByteArray printed = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>ParentWholeDisk</key>
	<string>disk4</string>
	<key>Hash</key>
	<data>
	AAEC
	AwQ=
	</data>
	<key>Size</key>
	<integer> 18446744073709551615 </integer>
</dict>
</plist>
)";
    const QVariantMap read = readPropertyList(printed).toMap();
    EXPECT_EQ(read["ParentWholeDisk"], "disk4");
    EXPECT_EQ(read["Hash"].toByteArray(), QByteArray("\x00\x01\x02\x03\x04", 5));
    EXPECT_EQ(read["Size"].toULongLong(), 18446744073709551615ull);
}

TEST(PropertyList, RefusesWhatIsNoPropertyList)
{
    struct Case {
        const char* name;
        QByteArray xml;
    };
    for (const auto& [name, xml] : {
             Case{"empty", ""},
             Case{"another document", "<html><body/></html>"},
             Case{"no value", "<plist version=\"1.0\"></plist>"},
             Case{"two values", "<plist><true/><false/></plist>"},
             Case{"unknown element", "<plist><set/></plist>"},
             Case{"a key without value", "<plist><dict><key>a</key></dict></plist>"},
             Case{"a value without key", "<plist><dict><string>a</string></dict></plist>"},
             Case{"no number", "<plist><integer>12a</integer></plist>"},
             Case{"bad base64", "<plist><data>@@@</data></plist>"},
             Case{"cut short", "<plist><dict><key>a</key><string>b"},
             Case{"binary", "bplist00\xd1\x01\x02"},
         }) {
        SCOPED_TRACE(name);
        EXPECT_THROW(readPropertyList(xml), Error);
    }
}

TEST(PropertyList, RefusesToWriteAValueItCannotHold)
{
    EXPECT_THROW(propertyListXml(QVariantMap{{"size", QSize(1, 2)}}), Error);
    EXPECT_THROW(propertyListXml(QVariant()), Error);
}
