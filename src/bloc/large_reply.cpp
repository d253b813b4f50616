#include "bloc/large_reply.h"

#include "platform/log_cut.h"

#include <QGlobalStatic>

namespace large_reply {

namespace {

// One thread for the process, and a global static, so it is not joined when the window closes:
// the tool's end does not wait for a body nobody will see.
class Worker : public QThreadPool {
public:
    Worker() { setMaxThreadCount(1); }
};
Q_GLOBAL_STATIC(Worker, theWorker)

} // namespace

QThreadPool* worker()
{
    return theWorker();
}

QCoro::Task<> Line::turn()
{
    auto waiting = decoded(QByteArray(), [](const QByteArray&) { return true; });
    co_await waiting;
}

} // namespace large_reply
