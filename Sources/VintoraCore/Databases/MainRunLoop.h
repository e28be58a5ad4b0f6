#pragma once

#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/ThreadHandOff.h"

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// Hands work to the main thread, for what only the main thread may touch (alerts, menus, status items) from drive
// and database work that runs elsewhere. `perform` and `run` never run the work at once, not even when called on the
// main thread: it runs on a later pass of the main event loop, in the order it was handed over, and never while a
// menu or a modal dialog is open. In a process whose main thread runs no event loop it never runs.
namespace MainRunLoop {

// Schedules `body` and returns at once.
void perform(std::function<void()> body);

// Schedules `body` the same way; the future holds what it returned once it has run.
template <typename Result>
QFuture<Result> run(std::function<Result()> body)
{
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    perform([promise, body = std::move(body)] {
        promise->addResult(body());
        promise->finish();
    });
    return future;
}

// While one lives, on the main thread, the work handed over waits; once the last one ends it runs, in order, on a
// later pass. Raised for as long as a menu or a modal dialog runs the event loop for itself, so that the work
// never runs inside one.
class Hold {
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    Hold(Hold&&) = delete;
    Hold& operator=(Hold&&) = delete;
};

// Holds the work from `menu`'s aboutToShow to its aboutToHide, or to its end when it goes away open. Submenus need
// none of their own: the menu they hang from stays open with them.
template <typename Menu>
void holdWhileOpen(Menu& menu)
{
    auto hold = std::make_shared<std::optional<Hold>>();
    QObject::connect(&menu, &Menu::aboutToShow, &menu, [hold] { hold->emplace(); });
    QObject::connect(&menu, &Menu::aboutToHide, &menu, [hold] { hold->reset(); });
}

// Runs `body` on the main thread and waits for it: at once when called there (or when there is no application),
// otherwise as soon as the main event loop reaches it, whatever holds the work of `perform`, so that a password
// prompt never waits for a menu to close. Returns what `body` returned and throws what it threw, or an `Error` when
// the application ended before `body` could run. The main thread must not be waiting for the caller meanwhile.
template <typename Body, typename Result = std::invoke_result_t<Body>>
Result runAndWait(Body body)
{
    QCoreApplication* const application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        return body();
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
    std::exception_ptr failure;
    bool ran = false;
    QMetaObject::invokeMethod(application, HandedOver([&] {
                                  ran = true;
                                  try {
                                      if constexpr (std::is_void_v<Result>) {
                                          body();
                                      } else {
                                          value = body();
                                      }
                                  } catch (...) {
                                      failure = std::current_exception();
                                  }
                              }),
                              Qt::BlockingQueuedConnection);
    takeOver();
    if (!ran)
        throw Error(QStringLiteral("Vintora quit before this could run."));
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*value);
}

} // namespace MainRunLoop
