#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace bench {

// The longest time the window thread went without serving a 5 ms timer.
class GapWatch {
public:
    GapWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longestNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }
    double stopMs()
    {
        tick();
        m_timer.stop();
        return double(m_longestNs) / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_lastNs = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

// A thread for fake peers, so that their sending is not counted on the window thread: objects
// made in run() live there, and every run() waits for its step.
class PeerThread {
public:
    PeerThread()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
    }
    // The owner deletes what it made there (in a run()) before this goes.
    ~PeerThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    void run(const std::function<void()>& step)
    {
        QMetaObject::invokeMethod(&m_anchor, step, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_anchor;
};

} // namespace bench
