#include "VintoraCore/Databases/MainRunLoop.h"

#include <deque>

namespace {

// The holds and the work they keep back. Only the main thread reads or writes them: holds are raised there, and
// each body reaches them in a call that the main event loop delivers.
struct Parking {
    int holds = 0;
    std::deque<std::function<void()>> parked;
};

Parking& parking()
{
    static Parking shared;
    return shared;
}

void runParked()
{
    Parking& state = parking();
    // A body may open a menu or a dialog of its own: what comes after it waits for that one too.
    while (state.holds == 0 && !state.parked.empty()) {
        const std::function<void()> body = std::move(state.parked.front());
        state.parked.pop_front();
        body();
    }
}

void later(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), HandedOver(std::move(work)), Qt::QueuedConnection);
}

} // namespace

namespace MainRunLoop {

void perform(std::function<void()> body)
{
    later([body = std::move(body)]() mutable {
        Parking& state = parking();
        // Work parked earlier goes first, also in the pass between the last hold's end and its flush.
        if (state.holds > 0 || !state.parked.empty()) {
            state.parked.push_back(std::move(body));
            return;
        }
        body();
    });
}

Hold::Hold()
{
    ++parking().holds;
}

Hold::~Hold()
{
    if (--parking().holds == 0 && !parking().parked.empty())
        later(runParked);
}

} // namespace MainRunLoop
