// Reads to a device while writes to it are under way, as a page polls while the technician
// changes a setting. Against a device that serves many connections at a time: the longest read
// (from its call to its answer) while writes answered after 0.3 to 2 s go out among polls every
// 1 and 5 s; then a read each second while two writes the device takes but never answers are
// under way (time-out 5 s). Against a device that serves one connection at a time: the longest
// read while the same writes go out among polls every second (the device drops an idle
// connection after 2 s), and how long a write made after a read takes to be answered (the device
// never drops one). Each plain and over TLS. The fake device serves from a thread of its own, so
// that its work is not counted.
//
// Run: bench_reads_during_writes [rounds]

#include "fakes/fake_http_server.h"
#include "fakes/test_certificates.h"
#include "platform/http_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Runs an event loop until `done` holds or `timeoutMs` passes; whether it held. An event loop, not
// processEvents: the client lets a manager go with deleteLater, which closes its connections.
bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

// Takes the fake device's self-signed certificate.
class AcceptingPolicy : public http::CertificatePolicy {
public:
    Verdict check(const QString&, int, const QSslCertificate&) override { return Verdict::Accept; }
    void changed(const QString&, int, const QSslCertificate&) override { }
};

// The fake device on a thread of its own; every call goes to that thread and waits.
class DeviceThread {
public:
    // `idleLimitMs` below 0: the device serves many connections at a time; else one, see
    // FakeHttpServer::serveOneConnectionAtATime.
    DeviceThread(bool tls, int idleLimitMs)
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        run([this, tls, idleLimitMs] {
            device = new FakeHttpServer;
            if (!(tls ? device->listenTls(makeSelfSignedCertificate(QStringLiteral("127.0.0.1")))
                      : device->listen()))
                qFatal("no port for the device");
            if (idleLimitMs >= 0)
                device->serveOneConnectionAtATime(idleLimitMs);
            device->route("GET", "/status.json", FakeHttpReply::json(200, "{\"uptime\":1}"));
            device->route("GET", "/classd.json", FakeHttpReply::json(200, "{\"monitorCh\":0}"));
            // The write's answer comes after the milliseconds its body names.
            device->route("POST", "/settings.htm", [](const FakeHttpRequest& request) {
                FakeHttpReply reply = FakeHttpReply::text(200, "saved");
                reply.delayMs = request.body.mid(request.body.indexOf('=') + 1).toInt();
                return reply;
            });
            device->route("POST", "/index.htm", FakeHttpReply::stalled());
            url = device->baseUrl();
        });
    }
    ~DeviceThread()
    {
        run([this] { delete device; });
        m_thread.quit();
        m_thread.wait();
    }
    void run(const std::function<void()>& step)
    {
        QMetaObject::invokeMethod(&m_anchor, step, Qt::BlockingQueuedConnection);
    }

    FakeHttpServer* device = nullptr; // touched only through run()
    QString url;

private:
    QThread m_thread;
    QObject m_anchor;
};

http::HttpClient clientWith(int timeoutMs)
{
    return http::HttpClient(std::make_shared<AcceptingPolicy>(), timeoutMs);
}

// What the requests of one run came to.
struct Tally {
    std::vector<double> answeredMs; // from the call to the answer
    int failed = 0;
    int pending = 0;
    int made = 0;
};

// Makes the request and counts it in `tally`, its time counted from the call.
QCoro::Task<> timed(std::function<QCoro::Task<http::Response>()> make, std::shared_ptr<Tally> tally)
{
    QElapsedTimer clock;
    clock.start();
    ++tally->pending;
    ++tally->made;
    try {
        auto request = make();
        const http::Response response = co_await request;
        if (response.statusCode == 200)
            tally->answeredMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        else
            ++tally->failed;
    } catch (const http::HttpFailure&) {
        ++tally->failed;
    }
    --tally->pending;
}

double longest(const std::vector<double>& ms)
{
    return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}
double median(std::vector<double> ms)
{
    if (ms.empty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

const char* schemeOf(bool tls)
{
    return tls ? "tls" : "plain";
}

constexpr int kManyConnections = -1;

// One run against a fresh device: requests made now or at given moments (ms from the run's start),
// and what they came to.
class Run {
public:
    Run(bool tls, int idleLimitMs, int timeoutMs)
        : m_device(tls, idleLimitMs)
        , m_client(clientWith(timeoutMs))
    {
    }

    void read(const QString& path)
    {
        (void)timed([&] { return m_client.get(m_device.url + path, {}); }, reads);
    }
    void write(const QString& path, const QByteArray& body)
    {
        (void)timed([&] { return m_client.post(m_device.url + path, {}, body); }, writes);
    }
    void readAt(const std::vector<int>& at, const QString& path)
    {
        for (const int ms : at)
            later(ms, [this, path] { read(path); });
    }
    void writeAt(const std::vector<int>& at, const QString& path, const QByteArrayList& bodies)
    {
        for (size_t i = 0; i < at.size(); ++i)
            later(at[i], [this, path, body = bodies.at(qsizetype(i))] { write(path, body); });
    }
    // Until every request planned has been made and has ended.
    void finish()
    {
        if (!spinUntil([this] { return m_planned == 0; }, 60000)
            || !spinUntil([this] { return reads->pending == 0 && writes->pending == 0; }, 60000))
            qFatal("requests still under way");
    }

    std::shared_ptr<Tally> reads = std::make_shared<Tally>();
    std::shared_ptr<Tally> writes = std::make_shared<Tally>();

private:
    void later(int ms, std::function<void()> step)
    {
        ++m_planned;
        QTimer::singleShot(ms, Qt::PreciseTimer, &m_context, [this, step] {
            step();
            --m_planned;
        });
    }

    DeviceThread m_device;
    http::HttpClient m_client;
    QObject m_context; // the planned requests are made while it lives
    int m_planned = 0;
};

std::vector<int> everySecondUpTo(int lastMs)
{
    std::vector<int> at;
    for (int ms = 0; ms <= lastMs; ms += 1000)
        at.push_back(ms);
    return at;
}

// Polls every 1 s (/status.json) and, with `fiveSeconds`, every 5 s (/classd.json) for 15 s, with
// writes answered after 0.3, 0.6, 1, 1.5 and 2 s made 3 s apart among them; the deployment's 30 s
// time-out.
void pollsAmongWrites(bool tls, int idleLimitMs, bool fiveSeconds)
{
    Run run(tls, idleLimitMs, 30000);
    run.readAt(everySecondUpTo(15000), QStringLiteral("/status.json"));
    if (fiveSeconds)
        run.readAt({ 0, 5000, 10000, 15000 }, QStringLiteral("/classd.json"));
    run.writeAt({ 700, 3700, 6700, 9700, 12700 }, QStringLiteral("/settings.htm"),
        { "delay=300", "delay=600", "delay=1000", "delay=1500", "delay=2000" });
    run.finish();
    const Tally& reads = *run.reads;
    std::printf("  %-5s %2zu reads answered, %d failed: longest %7.1f ms, median %5.1f ms; "
                "writes of 0.3-2 s: %zu answered, %d failed\n",
        schemeOf(tls), reads.answeredMs.size(), reads.failed, longest(reads.answeredMs),
        median(reads.answeredMs), run.writes->answeredMs.size(), run.writes->failed);
}

// A read each second for 12 s, with two writes the device takes and never answers, made 3 s apart;
// a 5 s time-out.
void readsDuringUnansweredWrites(bool tls)
{
    Run run(tls, kManyConnections, 5000);
    run.readAt(everySecondUpTo(12000), QStringLiteral("/status.json"));
    run.writeAt({ 500, 3500 }, QStringLiteral("/index.htm"), { "a=1", "a=2" });
    run.finish();
    std::vector<double> waited = run.reads->answeredMs;
    std::sort(waited.begin(), waited.end());
    const auto slow = std::find_if(waited.begin(), waited.end(), [](double ms) { return ms >= 100; });
    std::printf("  %-5s %2zu of %d reads answered, %d failed, %lld waited 100 ms or more", schemeOf(tls),
        waited.size(), run.reads->made, run.reads->failed, static_cast<long long>(waited.end() - slow));
    if (slow != waited.end())
        std::printf(" (%.0f to %.0f ms)", *slow, waited.back());
    std::printf(": longest %7.1f ms, median %5.1f ms\n", longest(waited), median(waited));
}

// A read, then a write, ten times, against a device that serves one connection at a time and never
// drops an idle one: the write's time from its call to its answer.
void writeAfterReadOneConnection(bool tls)
{
    Run run(tls, 0, 5000);
    for (int round = 0; round < 10; ++round) {
        run.read(QStringLiteral("/status.json"));
        run.finish();
        run.write(QStringLiteral("/settings.htm"), "delay=0");
        run.finish();
    }
    const Tally& writes = *run.writes;
    std::printf("  %-5s %2zu of 10 writes answered (reads: %d failed): longest %7.1f ms, median %5.1f ms\n",
        schemeOf(tls), writes.answeredMs.size(), run.reads->failed, longest(writes.answeredMs),
        median(writes.answeredMs));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each row as it is measured
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d\n", round);
        std::printf("a device that serves many connections, polls every 1 and 5 s, writes of 0.3-2 s:\n");
        for (const bool tls : { false, true })
            pollsAmongWrites(tls, kManyConnections, true);
        std::printf("a device that serves many connections, a read each second, two unanswered "
                    "writes 3 s apart (time-out 5 s):\n");
        for (const bool tls : { false, true })
            readsDuringUnansweredWrites(tls);
        std::printf("a device that serves one connection at a time and drops an idle one after 2 s, "
                    "polls every 1 s, writes of 0.3-2 s:\n");
        for (const bool tls : { false, true })
            pollsAmongWrites(tls, 2000, false);
        std::printf("a device that serves one connection at a time and never drops one, a write after "
                    "a read:\n");
        for (const bool tls : { false, true })
            writeAfterReadOneConnection(tls);
    }
    return 0;
}
