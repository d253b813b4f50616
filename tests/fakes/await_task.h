/*
 * Lets synchronous test code wait for a coroutine by running a nested event loop. awaitTask()
 * starts a driver coroutine that awaits the task, writes its result or exception into
 * awaitTask()'s locals, sets `done` and quits the loop. spin() runs the loop until then or until
 * the time is up, and awaitTask() rethrows or returns what was stored.
 */
#pragma once

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>

// Runs the event loop until the task ends and returns its result or rethrows its exception
// (QCoro's own waitFor loses exceptions). Fails with std::runtime_error after timeoutMs.
namespace test_support {

namespace detail {
template <typename T>
QCoro::Task<> drive(
    QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> drive(QCoro::Task<void> task, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline void spin(QEventLoop& loop, bool& done, int timeoutMs)
{
    // A task that never suspends has finished already. Its quit() came before exec() and has no
    // effect on it, so the loop would run until the timeout.
    if (done)
        return;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (!done)
        throw std::runtime_error("task did not finish in time");
}
} // namespace detail

inline void awaitTask(QCoro::Task<void> task, int timeoutMs = 30000)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto driver = detail::drive(std::move(task), error, done, loop);
    detail::spin(loop, done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
}

template <typename T> T awaitTask(QCoro::Task<T> task, int timeoutMs = 30000)
{
    QEventLoop loop;
    // Optional, so T needs no default constructor.
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto driver = detail::drive(std::move(task), result, error, done, loop);
    detail::spin(loop, done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

} // namespace test_support
