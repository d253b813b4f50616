#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A broadcast stream of one piece of page state. It keeps no current value: a listener sees
// only the values added after it subscribed, and a value added while nobody listens is lost.
// Values reach listeners from the event loop, after the adding step has returned, in the order
// they were added. Once closed, further values are dropped silently, so an operation that
// finishes after its page has gone cannot reach a screen.
//
// Listeners are tied to a QObject context: a listener whose context has been destroyed is never
// called again, and values already queued for it are discarded with the context's events.
template <typename T> class Stream {
public:
    using Callback = std::function<void(const T&)>;

    // Ends one listener early. Copies share the same listener; the handle does not cancel on
    // destruction, so a page may drop it and rely on its context instead.
    class Subscription {
    public:
        Subscription() = default;
        void cancel()
        {
            if (m_active)
                *m_active = false;
        }
        bool isActive() const { return m_active && *m_active; }

    private:
        friend class Stream;
        explicit Subscription(std::shared_ptr<bool> active)
            : m_active(std::move(active))
        {
        }
        std::shared_ptr<bool> m_active;
    };

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    Subscription listen(QObject* context, Callback callback)
    {
        auto active = std::make_shared<bool>(!m_closed);
        if (!m_closed)
            m_listeners.push_back(Listener { QPointer<QObject>(context), std::move(callback), active });
        return Subscription(active);
    }

    void sink(T value)
    {
        if (m_closed)
            return;
        std::erase_if(m_listeners, [](const Listener& l) { return l.context.isNull() || !*l.active; });
        if (m_listeners.empty())
            return;
        auto shared = std::make_shared<const T>(std::move(value));
        // One queued call per listener, posted now: the recipients are those listening at the
        // time of adding, and Qt keeps posted events of one thread in order.
        for (const Listener& l : m_listeners) {
            QMetaObject::invokeMethod(
                l.context.data(),
                [callback = l.callback, active = l.active, shared] {
                    if (*active)
                        callback(*shared);
                },
                Qt::QueuedConnection);
        }
    }

    // Ends the stream: every listener is dropped and later sinks do nothing. Values added before
    // closing are still delivered.
    void close()
    {
        m_closed = true;
        m_listeners.clear();
    }

    bool isClosed() const { return m_closed; }
    bool hasListener() const
    {
        for (const Listener& l : m_listeners)
            if (!l.context.isNull() && *l.active)
                return true;
        return false;
    }

private:
    struct Listener {
        QPointer<QObject> context;
        Callback callback;
        std::shared_ptr<bool> active;
    };
    std::vector<Listener> m_listeners;
    bool m_closed = false;
};

// Declares one piece of bloc state: the stream member and the system's accessor pair,
// stream<Name>() to listen and sink<Name>(value) to add.
#define BLOC_STREAM(Type, Name)                                                                              \
public:                                                                                                      \
    Stream<Type>& stream##Name()                                                                             \
    {                                                                                                        \
        return m_stream##Name;                                                                               \
    }                                                                                                        \
    void sink##Name(Type value)                                                                              \
    {                                                                                                        \
        m_stream##Name.sink(std::move(value));                                                               \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    Stream<Type> m_stream##Name;
