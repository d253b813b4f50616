#pragma once

#include "bloc/large_reply.h"

#include <QSemaphore>

// Holds the worker that reads large replies until release() (or the end of the scope), so that a
// test can do something while a large reply is certainly still being read.
class HeldReplyWorker {
public:
    HeldReplyWorker()
    {
        large_reply::worker()->start([this] {
            m_started.release();
            m_gate.acquire();
        });
        m_started.acquire();
    }
    ~HeldReplyWorker() { release(); }
    HeldReplyWorker(const HeldReplyWorker&) = delete;
    HeldReplyWorker& operator=(const HeldReplyWorker&) = delete;

    void release()
    {
        if (!m_released)
            m_gate.release();
        m_released = true;
    }

private:
    QSemaphore m_started;
    QSemaphore m_gate;
    bool m_released = false;
};
