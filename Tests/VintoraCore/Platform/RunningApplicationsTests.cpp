#include "VintoraCore/Platform/RunningApplications.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Platform/ChildProcess.h"
#include "VintoraCore/Platform/Descriptor.h"

#include <QFile>

#include <gmock/gmock.h>

#include <csignal>

#include <sys/wait.h>

namespace {

QByteArray infoPlist(const QByteArray& identifier)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>CFBundleName</key>
    <string>VintoraHelper</string>
    <key>Nested</key>
    <dict>
        <key>CFBundleIdentifier</key>
        <string>not.this.one</string>
    </dict>
    <key>LSUIElement</key>
    <true/>
    <key>CFBundleIdentifier</key>
    <string>)"
           + identifier + R"(</string>
</dict>
</plist>
)";
}

} // namespace

TEST(RunningApplications, ReadsTheBundleIdentifierOfTheTopDictionary)
{
    EXPECT_EQ(bundleIdentifierIn(infoPlist("dev.ardentine.vintora.helper")), "dev.ardentine.vintora.helper");
    EXPECT_EQ(bundleIdentifierIn("<plist><dict><key>CFBundleName</key><string>x</string></dict></plist>"), "");
    EXPECT_EQ(bundleIdentifierIn("not a property list"), "");
}

TEST(RunningApplications, FindsAProgramThatRunsFromABundle)
{
    TemporaryFolder folder;
    const auto bundle = folder.file(QStringLiteral("Vintora.app/Contents/Library/LoginItems/VintoraHelper.app"));
    folder.write(QStringLiteral("Vintora.app/Contents/Library/LoginItems/VintoraHelper.app/Contents/Info.plist"),
                 infoPlist("dev.ardentine.vintora.helper.test"));
    QFile cat(QStringLiteral("/bin/cat"));
    ASSERT_TRUE(cat.open(QIODevice::ReadOnly));
    const auto program = folder.write(
        QStringLiteral("Vintora.app/Contents/Library/LoginItems/VintoraHelper.app/Contents/MacOS/vintora-helper"),
        cat.readAll());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto input = makePipe();
    const pid_t helper = spawnChild({.program = program.toUtf8(), .descriptors = {{0, input.first.get()}}});

    const auto running = runningApplications(QStringLiteral("dev.ardentine.vintora.helper.test"));
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running[0].pid, helper);
    EXPECT_EQ(running[0].bundlePath, bundle);
    EXPECT_EQ(running[0].executablePath, program);

    // An update replaces the program file under the running helper, which must still be found to be restarted.
    QFile::remove(program);
    ASSERT_EQ(runningApplications(QStringLiteral("dev.ardentine.vintora.helper.test")).size(), 1);
    EXPECT_EQ(runningApplications(QStringLiteral("dev.ardentine.vintora.helper.test"))[0].executablePath, program);

    EXPECT_TRUE(terminateApplication(helper));
    const int status = waitForChild(helper);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(terminateApplication(helper));
    EXPECT_THAT(runningApplications(QStringLiteral("dev.ardentine.vintora.helper.test")), testing::IsEmpty());
}
