// Large device replies against the window thread. First, the longest gap of a 5 ms timer on the
// window thread while a page's bloc reads its player record of 1, 8 and 32 MiB (the HTTP layer's
// cap) from a fake device on loopback: on the v2 gateway (whose "getPlayer" line logs the body),
// the v3 gateway and the legacy encoder, each with a body of plain filler and one full of
// "http://a:b@h/p" URLs, which the log's writer masks; beside the HTTP layer's GET of the same body
// alone, the floor. The fake device serves from a thread of its
// own, so that its sending is not counted. Then the same gap on every other path of the blocs that
// meets a large body (an error body that goes into a message, a body written to the log, a server's
// JSON reply), each peer on that thread too. Then the JSON read (decodeJson) of a 32 MiB array of
// 500,000 small objects beside one string of the same size, rounds interleaved.
//
// Run: bench_large_reply [rounds [decode-rounds]] 2>/dev/null   (the blocs log on stderr)
//      bench_large_reply --paths [rounds] 2>/dev/null          (the other paths alone)
//      bench_large_reply --decode [decode-rounds]             (the JSON read alone)

#include "bench_rounds.h"
#include "gap_watch.h"
#include "bloc/admin_login.h"
#include "bloc/bloc_enc_v3.h"
#include "bloc/bloc_home.h"
#include "bloc/bloc_tarn_enc.h"
#include "bloc/bloc_tarn_v2.h"
#include "bloc/bloc_tarn_v3.h"
#include "bloc/htn/bloc_htn.h"
#include "bloc/iot/iot_keys.h"
#include "bloc/print/label_printer.h"
#include "entity/app_setting.h"
#include "entity/enc/enc_v3_info.h"
#include "entity/json/json_model.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_iot_platform.h"
#include "fakes/fake_print_service.h"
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

using bench::GapWatch;
using bench::spinUntil;

constexpr qsizetype kMiB = 1 << 20;
constexpr double kGapTargetMs = 100;

// The fake peers (the device, the administration server, the IoT platform, the print service) on a
// thread of their own, so that their sending is not counted; every call goes to that thread and waits.
class PeersThread {
public:
    PeersThread()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        run([this] {
            device = new FakeV3Device;
            admin = new FakeHttpServer;
            platform = new FakeIotPlatform;
            print = new FakePrintService;
            if (!device->listen() || !admin->listen())
                qFatal("no port for the peers");
            deviceUrl = device->baseUrl();
            adminUrl = admin->baseUrl();
            platformUrl = platform->baseUrl();
            printUrl = print->url();
        });
    }
    ~PeersThread()
    {
        run([this] {
            delete print;
            delete platform;
            delete admin;
            delete device;
        });
        m_thread.quit();
        m_thread.wait();
    }
    void run(const std::function<void()>& step)
    {
        QMetaObject::invokeMethod(&m_anchor, step, Qt::BlockingQueuedConnection);
    }

    // Touched only through run(), on the peers' thread.
    FakeV3Device* device = nullptr;
    FakeHttpServer* admin = nullptr;
    FakeIotPlatform* platform = nullptr;
    FakePrintService* print = nullptr;
    QString deviceUrl;
    QString adminUrl;
    QString platformUrl;
    QString printUrl;

private:
    QThread m_thread;
    QObject m_anchor;
};

// The longest gaps of `rounds` runs of `start`, sorted: each from the start until `done` is set and
// the body has been let go, on an owner of its own, with nothing of the run before left on the
// worker.
std::vector<double> gapsOf(GapWatch& watch, int rounds, const char* name,
    const std::function<std::shared_ptr<QObject>(bool&)>& start)
{
    std::vector<double> gaps;
    for (int round = 0; round < rounds; ++round) {
        bool done = false;
        watch.start();
        std::shared_ptr<QObject> owner = start(done);
        if (!spinUntil([&] { return done; }, 600000))
            qFatal("%s: no outcome", name);
        // What follows the outcome's delivery (its body's release) counts too.
        spinUntil([] { return false; }, 30);
        owner.reset();
        gaps.push_back(watch.stopMs());
        large_reply::worker()->waitForDone();
        spinUntil([] { return false; }, 30);
    }
    std::sort(gaps.begin(), gaps.end());
    return gaps;
}

// One row: the median and the longest of `gaps`, and whether the longest misses the target.
void printGaps(const char* name, qsizetype mib, const char* kind, const std::vector<double>& gaps)
{
    std::printf("  %-26s %2lld MiB %-10s %8.1f ms (%8.1f)%s\n", name, static_cast<long long>(mib), kind,
        gaps[gaps.size() / 2], gaps.back(), gaps.back() < kGapTargetMs ? "" : "  over 100 ms");
    std::fflush(stdout);
}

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

// A private HOME, store and deployment pointing every path at the peers, and the settings record
// of a technician with the device's and the administration's passwords.
struct Environment {
    TestHome home;
    TestStore store;
    TestDeployment deployment;
    PeersThread peers;

    Environment()
    {
        peers.run([this] {
            peers.admin->route("POST", "/admin/login", FakeHttpReply::json(200, R"({"token":"tok-1"})"));
            peers.admin->route("POST", "/admin/devices", FakeHttpReply::json(201, R"({"id":1})"));
        });
        deployment.set(QStringLiteral("servers/admin_base_url"), peers.adminUrl);
        deployment.set(QStringLiteral("servers/iot_platform_base_url"), peers.platformUrl);
        deployment.set(QStringLiteral("obel_presets/quilla_base_url"), peers.adminUrl);
        deployment.set(QStringLiteral("obel_presets/quilla_mqtt_host"), QStringLiteral("mqtt.quilla.test"));
        deployment.set(QStringLiteral("http/timeout_ms"), QStringLiteral("120000"));
        GlobalVariable::deviceAddress = peers.deviceUrl;
        AppSetting setting = AppSetting::defaultRecord();
        setting.device_ip = peers.deviceUrl;
        setting.setCredential(Credential::DeviceWebPassword, QStringLiteral("pw-device"));
        setting.setCredential(Credential::AdminPassword, QStringLiteral("pw-admin"));
        app_setting::save(setting);
    }
};

void measureGaps(int rounds)
{
    Environment environment;
    PeersThread& peers = environment.peers;
    const QString playerUrl = peers.deviceUrl + QStringLiteral("/player.json");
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
                const QByteArray body
                    = json_payloads::padded(read.record, mib * kMiB, urls ? "http://a:b@h/p " : "x");
                peers.run([&] { peers.device->setResource("/player.json", body); });
                printGaps(read.name, mib, urls ? "URL-dense" : "plain",
                    gapsOf(watch, rounds, read.name, read.start));
            }
        }
    }
}

// One path: `prepare` scripts the peers with a body of the size given (on their thread), `start`
// starts the path on a new owner and sets `done` once its outcome has reached the owner.
struct Path {
    const char* name;
    std::function<void(PeersThread&, qsizetype bytes)> prepare;
    std::function<std::shared_ptr<QObject>(bool& done)> start;
};

// `text` repeated to exactly `bytes`: an error page as a device or a server may send one.
QByteArray errorBody(qsizetype bytes)
{
    const QByteArray text = "<p>internal error, see the device's log</p>\n";
    QByteArray body = text.repeated(int(bytes / text.size()));
    return body + QByteArray(bytes - body.size(), 'x');
}

// A bloc whose message stream ends the path at its first text.
template <class Bloc, class... Args>
std::shared_ptr<Bloc> messaged(bool& done, const std::function<void(Bloc&)>& step, Args... args)
{
    auto bloc = std::make_shared<Bloc>(args...);
    bloc->streamMessage().listen(bloc.get(), [&done](const QString&) { done = true; });
    step(*bloc);
    return bloc;
}

// A device read answered `status` with the body.
std::function<void(PeersThread&, qsizetype)> deviceAnswers(QByteArray method, QByteArray path, int status)
{
    return [method, path, status](PeersThread& peers, qsizetype bytes) {
        peers.run([&] { peers.device->script(method, path, FakeHttpReply::text(status, errorBody(bytes))); });
    };
}

QCoro::Task<> awaitInto(QCoro::Task<> task, bool& done)
{
    co_await std::move(task);
    done = true;
}

QString& printService()
{
    static QString url;
    return url;
}

// A label job posted, or only its status checked, for an owner whose first text ends the path.
std::shared_ptr<QObject> printed(bool& done, bool statusOnly)
{
    auto owner = std::make_shared<QObject>();
    label_print::PrintReporter reporter { owner.get(), [&done](const QString&) { done = true; } };
    if (statusOnly) {
        (void)label_print::checkPrintStatus(reporter, R"({"jobId":1})", printService());
        return owner;
    }
    label_print::LabelSettings settings;
    settings.webPassword = QStringLiteral("pw1");
    label_print::LabelJob job = label_print::buildLabelJob(label_print::LabelFamily::TarnV3, settings,
        { QStringLiteral("TARN0001"), QStringLiteral("123456"), QStringLiteral("452040123456789"),
            QStringLiteral("192.168.11.102"), QStringLiteral("VIREL"), {}, {} },
        2);
    (void)label_print::sendLabelJob(reporter, std::move(job), printService());
    return owner;
}

const QString kShowDevice = QStringLiteral("V3TEST0001");
const QString kShowUrl = QStringLiteral("http://127.0.0.1/t.mp3");

std::vector<Path> otherPaths()
{
    return {
        // Error bodies that go into a message.
        { "v2 first /status.json 500", deviceAnswers("GET", "/status.json", 500),
            [](bool& done) {
                return messaged<BlocTarnV2>(done, [](BlocTarnV2& b) { b.getDeviceStatus(); });
            } },
        { "v2 class-D poll 500", deviceAnswers("GET", "/classd.json", 500),
            [](bool& done) {
                return messaged<BlocTarnV2>(done, [](BlocTarnV2& b) { b.getDeviceClassD(); });
            } },
        { "v2 player poll 500", deviceAnswers("GET", "/player.json", 500),
            [](bool& done) { return messaged<BlocTarnV2>(done, [](BlocTarnV2& b) { b.getPlayer(); }); } },
        { "legacy enc status 500", deviceAnswers("GET", "/status.json", 500),
            [](bool& done) {
                return messaged<BlocTarnENC>(done, [](BlocTarnENC& b) { b.getDeviceStatus(); });
            } },
        { "enc v3 audio source 500", deviceAnswers("POST", "/index.htm", 500),
            [](bool& done) {
                return messaged<BlocEncV3>(done, [](BlocEncV3& b) {
                    b.updateStreamingSetting(EncV3Info::fromJson(decodeJson(FakeV3Device::sampleEncV3Info())),
                        QStringLiteral("/live"), 1, 0);
                });
            } },
        { "v2 Ioct tile 500", deviceAnswers("POST", "/", 500),
            [](bool& done) {
                return messaged<BlocTarnV2>(done, [](BlocTarnV2& b) {
                    b.changeDeviceInfo(DeviceInfo::fromJson(
                        decodeJson(FakeV3Device::sampleV2Info(QStringLiteral("h"), 1883))));
                });
            } },
        { "Obel preset 500", deviceAnswers("POST", "/index.htm", 500),
            [](bool& done) {
                return messaged<BlocHtnObel>(done, [](BlocHtnObel& b) { b.changeConnectionInfo(1); });
            } },
        { "admin login 500",
            [](PeersThread& peers, qsizetype bytes) {
                peers.run([&] {
                    peers.admin->route("POST", "/admin/login", FakeHttpReply::text(500, errorBody(bytes)));
                });
            },
            [](bool& done) {
                auto owner = std::make_shared<QObject>();
                (void)admin_login::loginVirelAdmin([&done](const QString&) { done = true; });
                return owner;
            } },
        { "Brask Phat tile 500",
            [](PeersThread& peers, qsizetype bytes) {
                peers.run([&] {
                    peers.platform->acceptMessages(QStringLiteral("chan-1"));
                    peers.platform->setMessageReply(FakeHttpReply::text(500, errorBody(bytes)));
                });
                IotKeys::process().takeIdentity(QStringLiteral("V3TEST0001"), QStringLiteral("thing-1"),
                    QStringLiteral("key-1"), { QStringLiteral("chan-1") });
            },
            [](bool& done) {
                return messaged<BlocHtnBrask>(done, [](BlocHtnBrask& b) {
                    b.sendShowAudio({ kShowDevice, kShowUrl, 7, 9, 29, 1, 5 });
                });
            } },
        { "media library 503",
            [](PeersThread& peers, qsizetype bytes) {
                peers.run([&] {
                    peers.admin->route("GET", "/admin/medias", FakeHttpReply::text(503, errorBody(bytes)));
                });
            },
            [](bool& done) {
                return messaged<BlocHome>(done, [](BlocHome& b) { (void)b.getMedias(0, QString(), 1); });
            } },
        // Bodies written to the log.
        { "legacy enc form 302",
            [](PeersThread& peers, qsizetype bytes) {
                peers.run([&] {
                    peers.device->script("POST", "/index.htm", FakeHttpReply::text(302, errorBody(bytes)));
                });
            },
            [](bool& done) {
                return messaged<BlocTarnENC>(done, [](BlocTarnENC& b) {
                    b.changeDeviceInfo(DeviceInfoEnc::fromJson(
                        decodeJson(FakeV3Device::sampleEncInfo(QStringLiteral("h"), 1883))));
                });
            } },
        { "v3 test show 200",
            [](PeersThread& peers, qsizetype bytes) {
                peers.run([&] {
                    peers.device->script("POST", "/api/bullentin",
                        FakeHttpReply::json(200, json_payloads::padded(R"({"ok":1})", bytes)));
                });
            },
            [](bool& done) {
                auto bloc = std::make_shared<BlocTarnV3>();
                auto log = std::make_shared<DebugLogCapture>();
                bloc->sendShowAudio({ kShowDevice, kShowUrl, 7, 9, 29 });
                // Done once the reply's line is written.
                auto* poll = new QTimer(bloc.get());
                QObject::connect(poll, &QTimer::timeout,
                    [log, &done] { done = done || log->anyStartsWith(QStringLiteral("{\"ok\":1")); });
                poll->start(1);
                return std::shared_ptr<QObject>(bloc, bloc.get());
            } },
        { "print job reply 200",
            [](PeersThread& peers, qsizetype bytes) {
                peers.run([&] {
                    peers.print->setJobReplies(
                        { FakeHttpReply::json(200, json_payloads::padded(R"({"jobId":1})", bytes)) });
                    peers.print->setStatusReplies({ FakeHttpReply::json(200, R"({"Result":"OK"})") });
                });
            },
            [](bool& done) { return printed(done, false); } },
        { "print status reply 200",
            [](PeersThread& peers, qsizetype bytes) {
                peers.run([&] {
                    peers.print->setStatusReplies(
                        { FakeHttpReply::json(200, json_payloads::padded(R"({"Result":"OK"})", bytes)) });
                });
            },
            [](bool& done) { return printed(done, true); } },
        // Servers' JSON replies.
        { "admin login 200 JSON",
            [](PeersThread& peers, qsizetype bytes) {
                peers.run([&] {
                    peers.admin->route("POST", "/admin/login",
                        FakeHttpReply::json(200, json_payloads::padded(R"({"token":"tok-1"})", bytes)));
                });
            },
            [](bool& done) {
                auto owner = std::make_shared<QObject>();
                (void)awaitInto(admin_login::loginVirelAdmin([](const QString&) {}), done);
                return owner;
            } },
        { "IoT bootstrap check 200",
            [](PeersThread& peers, qsizetype bytes) {
                peers.run([&] {
                    peers.device->setResource("/index.json", FakeV3Device::sampleInfo());
                    peers.platform->setBootstrap(QStringLiteral("V3TEST0001"),
                        FakeHttpReply::json(200,
                            json_payloads::padded(FakeIotPlatform::bootstrapBody(QStringLiteral("thing-9"),
                                                      QStringLiteral("key-9"), { QStringLiteral("c-9") }),
                                bytes)));
                });
            },
            [](bool& done) {
                return messaged<BlocHtnObel>(done, [](BlocHtnObel& b) { b.getDeviceInfo(); });
            } },
    };
}

void measurePaths(int rounds)
{
    Environment environment;
    PeersThread& peers = environment.peers;
    printService() = peers.printUrl;

    GapWatch watch;
    std::printf(
        "longest gap of a 5 ms timer on the window thread, other paths, %d rounds: median (max)\n", rounds);
    for (const Path& path : otherPaths()) {
        for (const qsizetype mib : { 1, 8, 32 }) {
            // Every bloc logs in when it starts: only the login's own rows answer it otherwise.
            peers.run([&] {
                peers.admin->route("POST", "/admin/login", FakeHttpReply::json(200, R"({"token":"tok-1"})"));
            });
            path.prepare(peers, mib * kMiB);
            printGaps(path.name, mib, "", gapsOf(watch, rounds, path.name, path.start));
        }
    }
    IotKeys::process().clear();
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
    if (!args.isEmpty() && args.first() == QLatin1String("--paths")) {
        measurePaths(args.size() > 1 ? std::max(1, args[1].toInt()) : 3);
        return 0;
    }
    const int rounds = !args.isEmpty() ? std::max(1, args[0].toInt()) : 3;
    measureGaps(rounds);
    measurePaths(rounds);
    measureDecode(args.size() > 1 ? std::max(1, args[1].toInt()) : 5);
    return 0;
}
