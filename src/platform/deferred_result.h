#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <utility>

// One result for one waiting coroutine, handed over from a signal or a callback. The waiter
// resumes from the event loop, never inside the code that completes it, so that code may go on
// (or be deleted) undisturbed. Shared by the waiter and the completer: either may end first.
template <typename T> struct DeferredResult {
    T value {};
    bool done = false;
    std::coroutine_handle<> handle;

    // Set `value` first; only the first call counts.
    void complete()
    {
        if (done)
            return;
        done = true;
        if (handle) {
            auto h = handle;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }

    // co_await it through a named awaiter: GCC 12 destroys a braced temporary inside co_await
    // twice, which would release the shared result once too often.
    struct Awaiter {
        std::shared_ptr<DeferredResult> result;
        bool await_ready() const noexcept { return result->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { result->handle = h; }
        T await_resume() { return std::move(result->value); }
    };
};
