// Large device replies against the window thread. First, the longest gap of a 5 ms timer on the
// window thread while a page's bloc reads its player record of 1, 8 and 32 MiB (the HTTP layer's
// cap) from a fake device on loopback: on the v2 gateway (whose "getPlayer" line logs the body),
// the v3 gateway and the legacy encoder, each with a body of plain filler and one full of
// "http://a:b@h/p" URLs, which the log's writer masks; beside the HTTP layer's GET of the same body
// alone, the floor. The fake device serves from a thread of its
// own, so that its sending is not counted. Then the JSON read (decodeJson) of a 32 MiB array of
// 500,000 small objects beside one string of the same size, rounds interleaved.
//
// Run: bench_large_reply [rounds [decode-rounds]] 2>/dev/null   (the blocs log on stderr)
//      bench_large_reply --decode [decode-rounds]             (the JSON read alone)

#include "bench_rounds.h"
#include "bloc/bloc_enc_v3.h"
#include "bloc/bloc_tarn_enc.h"
#include "bloc/bloc_tarn_v2.h"
#include "bloc/bloc_tarn_v3.h"
#include "bloc/htn/bloc_htn.h"
#include "entity/app_setting.h"
#include "entity/json/json_model.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_v3_device.h"
#include "fakes/json_payloads.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "platform/debug_log.h"
#include "spin_until.h"
#include "utils/global_variable.h"
#include "utils/my_http_overrides.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::spinUntil;

constexpr qsizetype kMiB = 1 << 20;
constexpr double kGapTargetMs = 100;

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

// The fake device on a thread of its own; every call goes to that thread and waits.
class DeviceThread {
public:
    DeviceThread()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        run([this] {
            m_device = new FakeV3Device;
            if (!m_device->listen())
                qFatal("no port for the fake device");
            m_url = m_device->baseUrl();
        });
    }
    ~DeviceThread()
    {
        run([this] { delete m_device; });
        m_thread.quit();
        m_thread.wait();
    }
    void run(const std::function<void()>& step)
    {
        QMetaObject::invokeMethod(&m_anchor, step, Qt::BlockingQueuedConnection);
    }
    void setPlayer(const QByteArray& body)
    {
        run([this, &body] { m_device->setResource("/player.json", body); });
    }
    QString url() const { return m_url; }

private:
    QThread m_thread;
    QObject m_anchor;
    FakeV3Device* m_device = nullptr;
    QString m_url;
};

struct Read {
    const char* name;
    QByteArray record; // the device's player record
    // Starts the read on a new bloc; `done` is set once its record has reached the stream.
    std::function<std::shared_ptr<QObject>(bool& done)> start;
};

template <class Bloc, class Listen> std::shared_ptr<QObject> startRead(bool& done, Listen listen)
{
    auto bloc = std::make_shared<Bloc>();
    listen(*bloc, [&done](const auto&) { done = true; });
    bloc->getPlayer();
    return bloc;
}

// A v3-family bloc's player read, whichever record its family reads.
template <class Bloc> std::shared_ptr<QObject> startPlayerRead(bool& done)
{
    return startRead<Bloc>(
        done, [](Bloc& b, auto sink) { b.streamPlayer().listen(&b, [sink](const auto& p) { sink(p); }); });
}

QCoro::Task<> getAlone(QString url, bool& done)
{
    const http::HttpClient client = MyHttpOverrides::createHttpClient();
    auto request = client.get(url, {});
    const http::Response reply = co_await request;
    done = reply.statusCode == 200;
}

void measureGaps(int rounds)
{
    TestHome home;
    TestStore store;
    TestDeployment deployment;
    FakeHttpServer admin;
    if (!admin.listen())
        qFatal("no port for the administration server");
    admin.route("POST", "/admin/login", FakeHttpReply::json(200, R"({"token":"tok-1"})"));
    admin.route("POST", "/admin/devices", FakeHttpReply::json(201, R"({"id":1})"));
    deployment.set(QStringLiteral("servers/admin_base_url"), admin.baseUrl());
    deployment.set(QStringLiteral("http/timeout_ms"), QStringLiteral("120000"));
    DeviceThread device;
    GlobalVariable::deviceAddress = device.url();
    AppSetting setting = AppSetting::defaultRecord();
    setting.device_ip = device.url();
    setting.setCredential(Credential::DeviceWebPassword, QStringLiteral("pw-device"));
    app_setting::save(setting);

    const QString playerUrl = device.url() + QStringLiteral("/player.json");
    const std::vector<Read> reads {
        // The floor: the HTTP layer's GET of the same body, read by nobody.
        { "HTTP GET alone", FakeV3Device::sampleV2Player(),
            [playerUrl](bool& done) {
                (void)getAlone(playerUrl, done);
                return std::make_shared<QObject>();
            } },
        { "v2 getPlayer", FakeV3Device::sampleV2Player(),
            [](bool& done) {
                return startRead<BlocTarnV2>(done, [](BlocTarnV2& b, auto sink) {
                    b.streamMidPlaying().listen(&b, [sink](qint64 id) { sink(id); });
                });
            } },
        { "v3 getPlayer", FakeV3Device::samplePlayer(),
            [](bool& done) {
                return startRead<BlocTarnV3>(done, [](BlocTarnV3& b, auto sink) {
                    b.streamPlayer().listen(&b, [sink](const V3Player& p) { sink(p); });
                });
            } },
        { "legacy enc getPlayer", FakeV3Device::sampleEncPlayer(),
            [](bool& done) {
                return startRead<BlocTarnENC>(done, [](BlocTarnENC& b, auto sink) {
                    b.streamMidPlaying().listen(&b, [sink](const DevicePlayerEnc& p) { sink(p); });
                });
            } },
        { "enc v3 getPlayer", FakeV3Device::samplePlayer(),
            [](bool& done) { return startPlayerRead<BlocEncV3>(done); } },
        { "Brask getPlayer", FakeV3Device::samplePlayer(),
            [](bool& done) { return startPlayerRead<BlocHtnBrask>(done); } },
        { "Obel getPlayer", FakeV3Device::samplePlayerString(),
            [](bool& done) { return startPlayerRead<BlocHtnObel>(done); } },
        { "Sarn getPlayer", FakeV3Device::samplePlayerString(),
            [](bool& done) { return startPlayerRead<BlocHtnSarn>(done); } },
    };
    GapWatch watch;
    std::printf("longest gap of a 5 ms timer on the window thread, %d rounds: median (max)\n", rounds);
    for (const Read& read : reads) {
        for (const qsizetype mib : { 1, 8, 32 }) {
            for (const bool urls : { false, true }) {
                device.setPlayer(
                    json_payloads::padded(read.record, mib * kMiB, urls ? "http://a:b@h/p " : "x"));
                std::vector<double> gaps;
                for (int round = 0; round < rounds; ++round) {
                    bool done = false;
                    watch.start();
                    std::shared_ptr<QObject> bloc = read.start(done);
                    if (!spinUntil([&] { return done; }, 600000))
                        qFatal("%s: no record", read.name);
                    // What follows the record's delivery (its body's release) counts too.
                    spinUntil([] { return false; }, 30);
                    bloc.reset();
                    gaps.push_back(watch.stopMs());
                }
                std::sort(gaps.begin(), gaps.end());
                const double median = gaps[gaps.size() / 2];
                std::printf("  %-22s %2lld MiB %-10s %8.1f ms (%8.1f)%s\n", read.name,
                    static_cast<long long>(mib), urls ? "URL-dense" : "plain", median, gaps.back(),
                    gaps.back() < kGapTargetMs ? "" : "  over 100 ms");
                std::fflush(stdout);
            }
        }
    }
}

// 500,000 objects of the v3 playlist's shape in exactly 32 MiB, and one string as long.
QByteArray playlistArray()
{
    constexpr int items = 500000;
    constexpr qsizetype bytes = 32 * kMiB;
    const QByteArray head = R"({"mid":33333,"cycle":1,"file":")";
    const QByteArray tail = R"(","t_now":5,"t_end":29})";
    // Each item and its comma take the same room; the last file name takes what is left over.
    const qsizetype each = bytes / items;
    const QByteArray item = head + QByteArray(each - 1 - head.size() - tail.size(), 'f') + tail;
    QByteArray out = "[" + (item + ',').repeated(items - 1);
    const qsizetype lastFile = bytes - out.size() - 1 - head.size() - tail.size();
    out += head + QByteArray(lastFile, 'f') + tail + "]";
    return out;
}

QByteArray oneString()
{
    return '"' + QByteArray(32 * kMiB - 2, 's') + '"';
}

void measureDecode(int rounds)
{
    const QByteArray array = playlistArray();
    const QByteArray string = oneString();
    if (array.size() != 32 * kMiB || string.size() != 32 * kMiB)
        qFatal("payload sizes");
    size_t checked = 0;
    bench::Side objects([&] { checked += decodeJson(array).size(); });
    bench::Side text([&] { checked += decodeJson(string).get_ref<const std::string&>().size(); });
    bench::interleave(rounds, { &objects, &text });
    std::printf("decodeJson of 32 MiB, medians of %d rounds (a decode each)\n", rounds);
    bench::report("500,000 small objects", objects, text, 0);
    std::printf("  (one string of 32 MiB is the floor; %zu checked)\n", checked);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    installDebugLogHandler();
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("--decode")) {
        measureDecode(args.size() > 1 ? std::max(1, args[1].toInt()) : 5);
        return 0;
    }
    const int rounds = !args.isEmpty() ? std::max(1, args[0].toInt()) : 3;
    measureGaps(rounds);
    measureDecode(args.size() > 1 ? std::max(1, args[1].toInt()) : 5);
    return 0;
}
