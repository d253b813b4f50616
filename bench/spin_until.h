#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace bench {

// Runs the event loop until `done` holds or `timeoutMs` passes; whether it held. It never sleeps
// (QTest::qWaitFor does, 10 ms at a time), so a gap it leaves is the measured code's.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace bench
