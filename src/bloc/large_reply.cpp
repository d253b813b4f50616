#include "bloc/large_reply.h"

#include "platform/log_mask.h"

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

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

QThreadPool* worker()
{
    return theWorker();
}

QString logText(const QByteArray& body, Shown shown)
{
    const auto text
        = [shown](const QByteArray& bytes) { return shown ? shown(bytes) : QString::fromUtf8(bytes); };
    if (!isLarge(body))
        return text(body);
    qsizetype end = kWholeBytes;
    while (end > kWholeBytes - 3 && isContinuation(body.at(end)))
        --end;
    // The cut may fall inside a URL before its "@": the part is masked as if an "@" followed it,
    // so that what shows of a password cut short is masked too.
    QString part = log_mask::withUrlPasswordsMasked(text(body.first(end)) + QLatin1Char('@'));
    part.chop(1);
    return part + QStringLiteral(" [cut to 64 KiB of %1 bytes]").arg(body.size());
}

} // namespace large_reply
