#include "VintoraCore/Support/Clock.h"

#include <thread>

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}
