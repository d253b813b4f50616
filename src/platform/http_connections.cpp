#include "platform/http_connections.h"

#include "platform/deferred_result.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <utility>

namespace http::connections {

namespace {

// More origins than the tool talks to at a time (a device, the administration server, the IoT
// platform, the print service, the cloud). Past it, the idle manager used longest ago goes.
constexpr int maxKeptManagers = 8;

struct Origin {
    std::shared_ptr<Pool> pool; // the manager new reads take; none until a read needs one
    int writes = 0; // under way
    int goingOut = 0; // of those, not gone out yet
    QList<std::shared_ptr<DeferredResult<bool>>> held; // reads waiting for the writes to go out
    quint64 lastUse = 0;
};

QHash<QString, Origin>& origins()
{
    static QHash<QString, Origin> all;
    return all;
}

quint64 nextUse()
{
    static quint64 uses = 0;
    return ++uses;
}

// The pool takes no new read; its manager goes, and its connections close, with its last read.
void retire(Origin& origin)
{
    if (!origin.pool)
        return;
    origin.pool->retired = true;
    if (origin.pool->reads == 0 && origin.pool->manager)
        origin.pool->manager->deleteLater();
    origin.pool.reset();
}

void evictIdle()
{
    QHash<QString, Origin>& all = origins();
    for (;;) {
        int kept = 0;
        Origin* oldest = nullptr;
        for (Origin& origin : all) {
            if (!origin.pool)
                continue;
            ++kept;
            if (origin.pool->reads == 0 && (!oldest || origin.lastUse < oldest->lastUse))
                oldest = &origin;
        }
        if (kept <= maxKeptManagers || !oldest)
            break;
        retire(*oldest);
    }
    all.removeIf([](const QHash<QString, Origin>::iterator& it) {
        return !it->pool && it->writes == 0 && it->held.isEmpty();
    });
}

} // namespace

QString originOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

QNetworkAccessManager* newManager()
{
    return new QNetworkAccessManager(QCoreApplication::instance());
}

QCoro::Task<std::shared_ptr<Pool>> beginRead(QString origin, QDeadlineTimer deadline)
{
    while (origins()[origin].goingOut > 0) {
        auto opened = std::make_shared<DeferredResult<bool>>();
        origins()[origin].held.append(opened);
        QTimer expiry;
        expiry.setSingleShot(true);
        QObject::connect(&expiry, &QTimer::timeout, [opened] { opened->complete(); }); // false
        expiry.start(int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max())));
        DeferredResult<bool>::Awaiter waiting { opened };
        const bool open = co_await waiting;
        if (!open)
            co_return std::shared_ptr<Pool>();
        // Another write may have begun before this read resumed: the loop looks again.
    }
    Origin& entry = origins()[origin];
    entry.lastUse = nextUse();
    if (!entry.pool) {
        entry.pool = std::make_shared<Pool>();
        entry.pool->manager = newManager();
    }
    std::shared_ptr<Pool> pool = entry.pool;
    ++pool->reads; // before any eviction, which takes idle managers only
    evictIdle();
    co_return pool;
}

void readEnded(const std::shared_ptr<Pool>& pool)
{
    if (--pool->reads == 0 && pool->retired && pool->manager)
        pool->manager->deleteLater();
}

Write::Write(QString origin)
    : m_origin(std::move(origin))
{
    Origin& entry = origins()[m_origin];
    ++entry.writes;
    ++entry.goingOut;
    entry.lastUse = nextUse();
    retire(entry);
}

void Write::wentOut()
{
    if (std::exchange(m_out, true))
        return;
    Origin& entry = origins()[m_origin];
    if (--entry.goingOut > 0)
        return;
    const QList<std::shared_ptr<DeferredResult<bool>>> held = std::exchange(entry.held, {});
    for (const auto& read : held) {
        if (read->done)
            continue; // its deadline came first
        read->value = true;
        read->complete();
    }
}

Write::~Write()
{
    wentOut(); // a write that failed before it went out holds nothing back either
    --origins()[m_origin].writes;
    evictIdle();
}

} // namespace http::connections
