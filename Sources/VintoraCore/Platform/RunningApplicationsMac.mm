#include "VintoraCore/Platform/RunningApplications.h"

#import <AppKit/AppKit.h>

QList<RunningApplication> runningApplications(const QString& bundleIdentifier)
{
    QList<RunningApplication> found;
    @autoreleasepool {
        NSArray<NSRunningApplication*>* applications =
            [NSRunningApplication runningApplicationsWithBundleIdentifier:bundleIdentifier.toNSString()];
        for (NSRunningApplication* application in applications) {
            found.append(
                {.pid = application.processIdentifier,
                 .bundlePath = application.bundleURL ? QString::fromNSString(application.bundleURL.path) : QString(),
                 .executablePath =
                     application.executableURL ? QString::fromNSString(application.executableURL.path) : QString()});
        }
    }
    return found;
}

bool terminateApplication(pid_t pid)
{
    @autoreleasepool {
        NSRunningApplication* application = [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
        return application && [application terminate];
    }
}
