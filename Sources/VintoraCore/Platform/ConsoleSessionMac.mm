#include "VintoraCore/Platform/ConsoleSession.h"

#import <AppKit/AppKit.h>
#include <CoreGraphics/CoreGraphics.h>

std::optional<bool> isSessionOnConsole()
{
    const CFDictionaryRef session = CGSessionCopyCurrentDictionary();
    if (!session)
        return std::nullopt;
    std::optional<bool> onConsole;
    const auto value = CFDictionaryGetValue(session, CFSTR("kCGSSessionOnConsoleKey"));
    if (value && CFGetTypeID(value) == CFBooleanGetTypeID())
        onConsole = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
    CFRelease(session);
    return onConsole;
}

struct ConsoleSessionWatcher::Source {
    id observer = nil;
};

ConsoleSessionWatcher::ConsoleSessionWatcher(QObject* parent)
    : QObject(parent)
    , m_source(std::make_unique<Source>())
{
    NSNotificationCenter* center = NSWorkspace.sharedWorkspace.notificationCenter;
    m_source->observer = [center addObserverForName:NSWorkspaceSessionDidBecomeActiveNotification
                                             object:nil
                                              queue:NSOperationQueue.mainQueue
                                         usingBlock:^(NSNotification*) { emit becameActive(); }];
}

ConsoleSessionWatcher::~ConsoleSessionWatcher()
{
    [NSWorkspace.sharedWorkspace.notificationCenter removeObserver:m_source->observer];
}
