#pragma once

#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// Runs a coroutine to its end in a nested event loop and returns its result or rethrows its
// exception (QCoro::waitFor swallows exceptions and then never returns).
namespace test_support {

namespace detail {
template <typename T> struct Outcome {
    std::optional<T> value;
};
template <> struct Outcome<void> {
};
} // namespace detail

template <typename T> T runTask(QCoro::Task<T> task, int timeoutMs = 30000)
{
    QEventLoop loop;
    detail::Outcome<T> outcome;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await task;
            else
                outcome.value = co_await task;
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        qFatal("runTask: the coroutine did not finish within %d ms",
            timeoutMs); // its frame points at this stack
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

} // namespace test_support
