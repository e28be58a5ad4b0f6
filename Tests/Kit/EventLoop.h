#pragma once

#include <functional>

// Runs the Qt event loop until `done` holds, and at most `maximumMilliseconds`; returns whether `done` held.
// Work that the code under test posted to the main thread runs meanwhile. Nothing sleeps: the loop wakes for events.
bool processEventsUntil(const std::function<bool()>& done, int maximumMilliseconds = 5000);

// Runs `work` on a thread of its own while this thread turns the event loop, and returns once it has finished; false
// when it took longer than `maximumMilliseconds`, and then waits on for it.
bool onWorkerThread(const std::function<void()>& work, int maximumMilliseconds = 5000);
