#include "platform/trust_prompt.h"

#include <QCryptographicHash>

namespace trust_prompt {

namespace {
Handler& currentHandler()
{
    static Handler handler;
    return handler;
}
} // namespace

void setHandler(Handler handler) { currentHandler() = std::move(handler); }

QCoro::Task<bool> ask(Question question)
{
    Handler handler = currentHandler(); // a copy: the handler may be replaced while we wait
    if (!handler)
        co_return false;
    co_return co_await handler(std::move(question));
}

QString sha256Fingerprint(const QByteArray& bytes)
{
    const QByteArray hex = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(':').toUpper();
    return QString::fromLatin1(hex);
}

} // namespace trust_prompt
