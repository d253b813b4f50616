#pragma once

// The probe both sides of the start-up benchmark run: the time since the parent started the
// process, taken once its first paint has been handled.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

namespace bench {

inline qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Ends the process once the first paint of any window has been handled, printing the time since
// `startedNs` and this process's page faults so far.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(qint64 startedNs)
        : m_started(startedNs)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Queued: runs after the whole repaint, and its flush to the screen, is done.
            QTimer::singleShot(0, this, [this] {
                rusage usage {};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("painted %lld %ld %ld\n", static_cast<long long>(monotonicNs() - m_started),
                    usage.ru_minflt, usage.ru_majflt);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    qint64 m_started;
    bool m_seen = false;
};

} // namespace bench
