#include "bloc/large_reply.h"

#include "platform/log_mask.h"
#include "platform/log_secrets.h"

#include <QGlobalStatic>

#include <algorithm>

namespace large_reply {

namespace {

// One thread for the process, and a global static, so it is not joined when the window closes:
// the tool's end does not wait for a body nobody will see.
class Worker : public QThreadPool {
public:
    Worker() { setMaxThreadCount(1); }
};
Q_GLOBAL_STATIC(Worker, theWorker)

// Room for a held value of a few hundred characters in its longest form.
constexpr qsizetype kHeldLookahead = 4096;

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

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

QString logText(const QByteArray& body, Shown shown)
{
    const auto text
        = [shown](const QByteArray& bytes) { return shown ? shown(bytes) : QString::fromUtf8(bytes); };
    if (!isLarge(body))
        return text(body);
    qsizetype end = kWholeBytes;
    while (end > kWholeBytes - 3 && isContinuation(body.at(end)))
        --end;
    QString part = text(body.first(end));
    // The cut may fall inside a value the tool holds, which the writer would then not know for
    // one. Masked with what follows the cut, such a part differs from the part masked alone where
    // that value starts: it is shown up to the end of that value's mask (a little more than
    // 64 KiB, none of the value).
    if (const std::shared_ptr<const log_secrets::Matcher> held = log_secrets::held()) {
        const QString alone = held->masked(part);
        const QString joined = held->masked(part + QString::fromUtf8(body.mid(end, kHeldLookahead)));
        if (!joined.startsWith(alone)) {
            const qsizetype differs
                = std::mismatch(alone.begin(), alone.end(), joined.begin(), joined.end()).first
                - alone.begin();
            const qsizetype mask
                = joined.indexOf(log_mask::kMask, std::max<qsizetype>(0, differs - log_mask::kMask.size()));
            if (mask >= 0)
                part = joined.first(mask + log_mask::kMask.size());
        }
    }
    // It may fall inside a URL before its "@": the part is masked as if an "@" followed it, so
    // that what shows of a password cut short is masked too.
    part = log_mask::withUrlPasswordsMasked(part + QLatin1Char('@'));
    part.chop(1);
    return part + QStringLiteral(" [cut to 64 KiB of %1 bytes]").arg(body.size());
}

} // namespace large_reply
