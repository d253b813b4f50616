#pragma once

#include "platform/log_cut.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Replies of any size up to the HTTP layer's cap, read without holding up the window: a body
// longer than 64 KiB is logged cut, and decoded and read on a worker thread. Bodies up to 64 KiB
// are logged whole and read where they arrive, in the same turn of the event loop, as always.
namespace large_reply {

inline constexpr qsizetype kWholeBytes = log_cut::kWholeBytes;

inline bool isLarge(const QByteArray& body)
{
    return body.size() > kWholeBytes;
}

// What a read made of decoded JSON, or the exception that refused it, kept apart from the decode's
// own failures so that the caller reports each as before.
template <class T> struct Attempt {
    std::optional<T> value;
    std::exception_ptr refusal;

    // The value, or the refusal thrown here.
    T take() &&
    {
        if (refusal)
            std::rethrow_exception(refusal);
        return std::move(*value);
    }
};

template <class F> auto attempt(F&& make) -> Attempt<std::invoke_result_t<F&>>
{
    Attempt<std::invoke_result_t<F&>> out;
    try {
        out.value.emplace(make());
    } catch (...) {
        out.refusal = std::current_exception();
    }
    return out;
}

// The one worker thread of the replies, so bodies are made in the order they were handed over.
QThreadPool* worker();

// The replies of one peer, made into their records in the order they arrive: a large body goes to
// the worker, and every body after it follows it there until the worker is through, so none
// overtakes another. Each comes back through the event loop in the order the worker made them
// (never at once where it was awaited, which could put a small one before a large one made just
// before it). A reply that is not made into a record (another status, a failed request) takes its
// turn all the same, so whatever its kind, the last to arrive is the last handled; each reply
// passes through its line once. Whoever awaits checks afterwards that its owner is still there;
// the line's count outlives the line, so a body coming back after the page has gone touches
// nothing else.
class Line {
public:
    // `make` of the body: here and at once while the body is small and nothing is away, else on
    // the worker. Gives what `make` returns and throws what it threw, in both cases here.
    template <class Make>
    QCoro::Task<std::invoke_result_t<Make&, const QByteArray&>> decoded(QByteArray body, Make make)
    {
        using Result = std::invoke_result_t<Make&, const QByteArray&>;
        std::shared_ptr<int> away = m_away;
        if (*away == 0 && !isLarge(body))
            co_return make(body);
        ++*away;
        auto handover = std::make_shared<Handover<Result>>();
        worker()->start([handover, body = std::move(body), make = std::move(make)] {
            handover->made = attempt([&] { return make(body); });
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [handover] { handover->waiting.resume(); }, Qt::QueuedConnection);
        });
        typename Handover<Result>::Awaiter back { handover };
        Attempt<Result> made = co_await back;
        --*away;
        co_return std::move(made).take();
    }

    // The turn of a reply with nothing to make: at once while nothing is away, else once every
    // body handed over before it is back.
    QCoro::Task<> turn();

private:
    // What the worker made, written there before it posts the resumption.
    template <class T> struct Handover {
        Attempt<T> made;
        std::coroutine_handle<> waiting; // window thread only
        struct Awaiter {
            std::shared_ptr<Handover> handover;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) noexcept { handover->waiting = h; }
            Attempt<T> await_resume() { return std::move(handover->made); }
        };
    };

    std::shared_ptr<int> m_away = std::make_shared<int>(0);
};

// Line::decoded for a body with no line of its own to keep (its caller orders its replies).
template <class Make>
QCoro::Task<std::invoke_result_t<Make&, const QByteArray&>> decoded(QByteArray body, Make make)
{
    Line line;
    auto decoding = line.decoded(std::move(body), std::move(make));
    co_return co_await std::move(decoding);
}

} // namespace large_reply
