#include "VintoraCore/Platform/MachineInfo.h"

#include "Kit/Printing.h"

#include <gmock/gmock.h>

#include <cmath>

TEST(MachineInfo, ArchitectureIsOneAMacKnows)
{
    EXPECT_THAT(MachineInfo::architecture().toStdString(), testing::AnyOf("arm64", "x86_64"));
}

TEST(MachineInfo, UptimeRunsFromTheBootTime)
{
    const auto booted = MachineInfo::bootTime();
    ASSERT_TRUE(booted);
    const double uptime = MachineInfo::uptime();
    EXPECT_TRUE(std::isfinite(uptime));
    EXPECT_NEAR(uptime, double(booted->secsTo(QDateTime::currentDateTimeUtc())), 2.0);
}

TEST(MachineInfo, BootTimeFromTheKernelsStatistics)
{
    struct Case {
        const char* name;
        QByteArray stat;
        std::optional<QDateTime> bootTime;
    };
    const auto at = [](qint64 seconds) { return std::optional(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)); };
    for (const auto& [name, stat, bootTime] : {
             Case{"among other lines", "cpu  1 2 3\nintr 5\nbtime 1766966400\nprocesses 12\n", at(1766966400)},
             Case{"last line without a line feed", "ctxt 9\nbtime 1766966400", at(1766966400)},
             Case{"missing", "cpu  1 2 3\n", std::nullopt},
             Case{"zero", "btime 0\n", std::nullopt},
             Case{"not a number", "btime soon\n", std::nullopt},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(MachineInfo::bootTimeFromProcStat(stat), bootTime);
    }
}
