#include "VintoraCore/Platform/SystemLog.h"

#include "HomeFolder.h"
#include "Kit/Printing.h"

#include <gmock/gmock.h>

#include <thread>

TEST(SystemLog, AppendsOneWholeLinePerRecord)
{
    TemporaryHome home;
    {
        const SystemLog log(QStringLiteral("dev.ardentine.vintora.helper"), QStringLiteral("eject"));
        std::thread first([&] {
            for (int index = 0; index < 200; ++index)
                log.write(QStringLiteral("unmount request /Volumes/Work: allowed (shuttingDown=false)"));
        });
        for (int index = 0; index < 200; ++index)
            log.write(QStringLiteral("unmount request /Volumes/Ünïcode: refused, starting the safe eject"));
        first.join();
    }

    const auto lines = QString::fromUtf8(home.read(QStringLiteral("Library/Logs/dev.ardentine.vintora.helper.log")))
                           .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 400);
    for (const auto& line : lines) {
        EXPECT_THAT(line.toStdString(),
                    testing::MatchesRegex(R"(20[0-9-]+T[0-9:.]+Z \[eject\] unmount request /Volumes/.*)"));
    }
}
