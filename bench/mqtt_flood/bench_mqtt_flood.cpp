// The MQTT test client under a flood, beside mosquitto_sub as the floor measured in the same run.
// First, one record of 1 MB and one of 128 MB listed alone: a step of a window resize and a read
// of the card's accessible name. Then a publisher of our own sends 20,000 messages at QoS 1
// through a private broker (queues unlimited, so each subscriber drains at its own pace) to two
// subscribers: the MQTT page (shown offscreen), which receives, stores and lists them, and
// mosquitto_sub. It prints both rates and their ratio, the longest gap between repaints of the
// message view while the flood runs (the view is asked to repaint every 16 ms). Then large records
// arrive into the list on screen, twelve of 1 MB and three of 8 MB: for each size the longest
// paint gap and the time from the publish until the new card is painted (mosquitto_pub's start
// included), and the resident memory they added. Then it floods on up to 100,000 messages and
// times what a technician does with a list that long, and leaving the page with eight 8 MB
// records still being made.
//
// Last, the record worker: the JSON check of 7 MB and 64 MB payloads beside decoding them, then of
// 8 MB payloads of seven shapes beside a decode into fresh memory and one into memory in use, and
// closing the tool (a process of its own) while it makes a 64 MB record, to the process's end.
// The log masks the 20 secrets of held_secrets.h by value all through (TARN_BENCH_SECRETS=0: none).
//
// Run: bench_mqtt_flood [messages [--flood-only]] 2>/dev/null   (the tool logs every message on
// stderr; --flood-only stops after the large records)
//      bench_mqtt_flood --record-worker 2>/dev/null   (the record worker's part alone)

#include "bench_rounds.h"
#include "bloc/bloc_mqtt.h"
#include "entity/json/json_model.h"
#include "entity/mqtt_message_record.h"
#include "fakes/json_payloads.h"
#include "fakes/mosquitto_fixture.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "fakes/tool_process.h"
#include "held_secrets.h"
#include "page/mqtt/message_list.h"
#include "page/mqtt/mqtt.h"
#include "platform/store.h"
#include "platform/utf8.h"
#include "spin_until.h"
#include "utils/global_variable.h"
#include "widgets/bloc_provider.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <malloc.h>
#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using bench::spinUntil;

constexpr int kFlood = 20000;
constexpr int kStored = 100000;
constexpr double kRateTarget = 0.5;
constexpr qint64 kGapTargetMs = 100;
const char* const kTopic = "flood/sensor";
constexpr int kPublisherWindow = 1000; // messages in flight from the publisher
constexpr qsizetype kMiB = 1 << 20;
constexpr qint64 kGap1MbTargetMs = 50;
constexpr qint64 kGap8MbTargetMs = 250;
constexpr double kMemoryTarget = 4.0; // resident memory added, over the records' bytes
constexpr int kLeftBehind = 8; // 8 MB records still being made when the page is left

double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Publishes `count` JSON messages at QoS 1 as fast as the broker acknowledges them, on a thread of its
// own; `acked` counts the broker's PUBACKs.
class Publisher {
public:
    explicit Publisher(quint16 port)
        : m_port(port)
    {
    }
    ~Publisher()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    void start(int first, int count)
    {
        if (m_thread.joinable())
            m_thread.join();
        m_thread = std::thread([this, first, count] { run(first, count); });
    }
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    double seconds() const { return m_seconds; }
    bool ok() const { return m_ok; }

private:
    void run(int first, int count)
    {
        m_ok = false;
        std::atomic<int> acked { 0 };
        mosquitto* mosq = mosquitto_new("bench-publisher", true, &acked);
        mosquitto_publish_callback_set(
            mosq, [](mosquitto*, void* acked, int) { ++*static_cast<std::atomic<int>*>(acked); });
        mosquitto_max_inflight_messages_set(mosq, 0);
        if (mosquitto_connect(mosq, "127.0.0.1", m_port, 30) != MOSQ_ERR_SUCCESS
            || mosquitto_loop_start(mosq) != MOSQ_ERR_SUCCESS) {
            mosquitto_destroy(mosq);
            return;
        }
        const auto began = std::chrono::steady_clock::now();
        for (int i = first; i < first + count; ++i) {
            // libmosquitto looks up each acknowledged message by walking its queue, so a queue of
            // tens of thousands would make the publisher the slowest party.
            while (i - first - acked.load() >= kPublisherWindow)
                std::this_thread::yield();
            const QByteArray payload = QByteArrayLiteral("{\"seq\":") + QByteArray::number(i)
                + QByteArrayLiteral(",\"level\":-42.5,\"state\":\"playing\",\"note\":\"xin chào\"}");
            if (mosquitto_publish(mosq, nullptr, kTopic, int(payload.size()), payload.constData(), 1, false)
                != MOSQ_ERR_SUCCESS)
                break;
        }
        // A million messages take a loaded machine longer than the default flood's two minutes.
        const auto deadline = began + std::chrono::milliseconds(std::max(120000, count));
        while (acked.load() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        m_ok = acked.load() == count;
        mosquitto_disconnect(mosq);
        mosquitto_loop_stop(mosq, false);
        mosquitto_destroy(mosq);
    }

    quint16 m_port;
    std::thread m_thread;
    double m_seconds = 0;
    bool m_ok = false;
};

// A JSON document of about `bytes` bytes, as a device's dump of its samples would be.
QByteArray largeJson(int seq, qsizetype bytes)
{
    QByteArray out
        = QByteArrayLiteral("{\"seq\":") + QByteArray::number(seq) + QByteArrayLiteral(",\"samples\":[");
    out.reserve(bytes + 128);
    for (int i = 0; out.size() < bytes - 80; ++i) {
        if (i > 0)
            out += ',';
        out += QByteArrayLiteral("{\"t\":") + QByteArray::number(i)
            + QByteArrayLiteral(",\"level\":-42.5,\"state\":\"playing\",\"note\":\"xin chào\"}");
    }
    out += "]}";
    return out;
}

// A card over one large record listed alone, 1 MB and 128 MB: a step of a window resize (the card
// laid out again at the new width) and a read of the card's accessible name. A card shows the
// first 32 K characters of its record, so both should cost the same at either size.
void benchLargeCard()
{
    std::printf("one large record listed alone:\n");
    constexpr qint64 kTime = 1700000000000;
    constexpr int kSteps = 20;
    for (const qsizetype megabytes : { 1, 128 }) {
        Box* box = store::openBox(QStringLiteral("bench-card"));
        box->put(QString::number(kTime),
            mqtt_message_record::write(
                QStringLiteral("flood/large"), QString::fromUtf8(largeJson(0, megabytes * kMiB)), kTime));
        double resizeMs = 0;
        double nameMs = 0;
        {
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            auto* list = new MqttMessageList(box, &window);
            layout->addWidget(list);
            window.resize(900, 700);
            window.show();
            if (!QTest::qWaitForWindowExposed(&window) || list->model()->rowCount() != 1) {
                std::printf("  the %lld MB card was not listed\n", static_cast<long long>(megabytes));
                return;
            }
            QAccessibleInterface* card = QAccessible::queryAccessibleInterface(list)->child(0);
            std::vector<double> resizes;
            std::vector<double> names;
            QElapsedTimer timer;
            for (int step = 0; step < kSteps; ++step) {
                timer.start();
                window.resize(900 + (step % 2 == 0 ? 40 : 0), 700);
                QCoreApplication::processEvents();
                list->viewport()->repaint();
                resizes.push_back(double(timer.nsecsElapsed()) / 1e6);
                timer.start();
                (void)card->text(QAccessible::Name);
                names.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            std::sort(resizes.begin(), resizes.end());
            std::sort(names.begin(), names.end());
            resizeMs = resizes[kSteps / 2];
            nameMs = names[kSteps / 2];
        }
        std::printf(
            "  %3lld MB record   resize step %8.3f ms   accessible name read %8.3f ms   (medians of %d)\n",
            static_cast<long long>(megabytes), resizeMs, nameMs, kSteps);
        box->clear();
        store::closeBox(QStringLiteral("bench-card"));
    }
}

// About `bytes` of JSON that is mostly text: a device's log lines in Vietnamese.
QByteArray largeNotes(qsizetype bytes)
{
    return json_payloads::arrayOf(
        QByteArrayLiteral("\"Thiết bị đã kết nối lại với máy chủ, tín hiệu ổn định, âm thanh tốt\""), bytes);
}

// The JSON check of a payload as a record is made (on the payload's bytes) beside decoding the
// payload, the floor it must not exceed, and the check it replaced (nlohmann's accept() on the
// decoded text's UTF-8), for a device's dump of samples and for a document mostly of text.
void benchJsonCheck()
{
    const std::pair<const char*, QByteArray (*)(qsizetype)> shapes[]
        = { { "samples", [](qsizetype bytes) { return largeJson(0, bytes); } }, { "text", largeNotes } };
    for (const auto& [shape, make] : shapes)
        for (const int mb : { 7, 64 }) {
            const QByteArray payload = make(mb * kMiB);
            const QString text = mqtt_message_record::payloadText(payload);
            qsizetype sink = 0;
            bench::Side check { [&] { sink += mqtt_message_record::isJsonUtf8(payload); } };
            bench::Side decode { [&] { sink += mqtt_message_record::payloadText(payload).size(); } };
            bench::Side former { [&] {
                const QByteArray utf8 = text.toUtf8();
                sink += OrderedJson::accept(utf8.cbegin(), utf8.cend());
            } };
            bench::interleave(3, { &check, &decode, &former });
            const QByteArray what = "JSON check " + QByteArray::number(mb) + " MB " + shape;
            bench::report(what.constData(), check, decode, 1.0);
            std::printf("  the former check       %8.2f ms, %.2f x the decode\n", former.medianMs(),
                former.medianMs() / decode.medianMs());
            // Each side's result reaches the output, so none is left out.
            if (sink == 0)
                std::printf("  (nothing was checked)\n");
        }
}

// The JSON check of an 8 MB payload of each shape a device may send, beside the decode the record
// makes of it into fresh memory, as a large new record's text is: what the check costs by shape.
// Freed memory goes back to the system before each such decode, so its text's pages are first
// touched on the clock whatever the heap held before. What a first touch costs differs from one
// machine to the next, so the same decode into memory already in use is timed too.
void benchJsonCheckByShape()
{
    constexpr qsizetype kBytes = 8 * kMiB;
    constexpr int kRounds = 15;
    const QByteArray logLine("device 7 reconnected to the server, signal stable\n");
    const QByteArray half(kBytes / 2, '[');
    const struct {
        const char* name;
        QByteArray payload;
        bool json;
    } shapes[] = {
        { "plain text", logLine.repeated(kBytes / logLine.size()), false },
        { "Vietnamese strings", largeNotes(kBytes), true },
        { "one ASCII string", '"' + QByteArray(kBytes - 2, 'x') + '"', true },
        { "objects of samples", largeJson(0, kBytes), true },
        { "[0,0,0,...]", json_payloads::arrayOf("0", kBytes), true },
        { "deep nesting", half + QByteArray(half.size(), ']'), true },
        { "[1e308, ...]", json_payloads::arrayOf("1e308", kBytes), true },
    };
    std::printf("the JSON check of 8 MB beside a decode into fresh memory (medians of %d):\n", kRounds);
    for (const auto& shape : shapes) {
        qsizetype sink = 0;
        bool verdict = !shape.json;
        bench::Side check { [&] { verdict = mqtt_message_record::isJsonUtf8(shape.payload); } };
        const auto decodeOnce = [&] { sink += decodeUtf8Strict(shape.payload).value_or(QString()).size(); };
        bench::Side decode { decodeOnce, [] { malloc_trim(0); } };
        bench::Side warmDecode { decodeOnce };
        bench::interleave(kRounds, { &check, &decode, &warmDecode });
        const QByteArray what = QByteArrayLiteral("  ") + shape.name;
        bench::report(what.constData(), check, decode, 0);
        std::printf("    into memory in use   %8.2f ms (%6ld faults), the check %.2f x that decode\n",
            warmDecode.medianMs(), warmDecode.medianFaults(), check.medianMs() / warmDecode.medianMs());
        // The decoded text reaches the output, and a shape the check misreads measures nothing.
        if (sink == 0 || verdict != shape.json)
            std::printf("  (the %s payload was misread)\n", shape.name);
    }
}

// Closing the tool while it makes a 64 MB record: from the window's close to the end of its
// process (a HOME and deployment of its own), before which nothing could open its boxes again.
bool benchCloseWhileMaking(const MosquittoFixture& broker, const QString& payloadFile)
{
    constexpr qint64 targetMs = 500;
    TestHome home;
    TestDeployment deployment;
    const QString clientId = QStringLiteral("bench-close");
    tool_process::ToolProcess tool(broker.anonymousPort(), clientId, QStringLiteral("close/#"));
    if (!tool.waitForLine("ready", 60000)
        || !spinUntil([&] { return broker.log().contains(clientId + QStringLiteral(" 1 close/#")); }, 10000))
        return std::printf("the tool did not subscribe: %s\n", tool.standardOutput().constData()), false;
    {
        QFile file(payloadFile);
        const QByteArray payload = largeJson(0, 64 * kMiB);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(payload) != payload.size())
            return std::printf("cannot write %s\n", qPrintable(payloadFile)), false;
    }
    QProcess publisher;
    publisher.start(QStringLiteral("mosquitto_pub"),
        { QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
            QString::number(broker.anonymousPort()), QStringLiteral("-q"), QStringLiteral("1"),
            QStringLiteral("-t"), QStringLiteral("close/large"), QStringLiteral("-f"), payloadFile });
    if (!tool.waitForLine("closing", 120000))
        return std::printf("the tool did not receive the record: %s\n", tool.standardOutput().constData()),
               false;
    const std::optional<qint64> ms = tool.waitForEnd(120000);
    publisher.waitForFinished(10000);
    if (!ms)
        return std::printf("the tool did not end within 2 minutes of its close\n"), false;
    std::printf("close the tool making a 64 MB record: ended %6lld ms after its window closed (target < "
                "%lld)%s\n",
        static_cast<long long>(*ms), static_cast<long long>(targetMs), *ms < targetMs ? "" : "  MISSED");
    return true;
}

// The record worker's part: the check, then closing the tool while it makes one.
int benchRecordWorker(const MosquittoFixture& broker)
{
    QTemporaryDir work;
    std::printf("the record worker:\n");
    benchJsonCheck();
    benchJsonCheckByShape();
    return benchCloseWhileMaking(broker, work.filePath(QStringLiteral("close.json"))) ? 0 : 1;
}

// Every paint of the watched widget, and a 16 ms timer that asks it to repaint: the longest
// gap between paints is how long the window thread went without drawing.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
        m_clock.start();
        m_tick.setInterval(16);
        QObject::connect(&m_tick, &QTimer::timeout, widget, qOverload<>(&QWidget::update));
        m_tick.start();
    }
    void reset()
    {
        m_paints.clear();
        m_clock.restart();
    }
    qint64 longestGapMs() const
    {
        qint64 longest = 0;
        for (size_t i = 1; i < m_paints.size(); ++i)
            longest = std::max(longest, m_paints[i] - m_paints[i - 1]);
        return longest;
    }
    size_t paints() const { return m_paints.size(); }
    // The time of the latest paint, on the watch's clock; -1 before any.
    qint64 lastPaint() const { return m_paints.empty() ? -1 : m_paints.back(); }
    qint64 now() const { return m_clock.elapsed(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            m_paints.push_back(m_clock.elapsed());
        return false;
    }

private:
    QWidget* m_widget;
    QTimer m_tick;
    QElapsedTimer m_clock;
    std::vector<qint64> m_paints;
};

// First and last arrival times of mosquitto_sub's "%U" lines (Unix seconds with nanoseconds).
bool readArrivals(const QString& path, int expected, double& first, double& last)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    int count = 0;
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        const double t = line.toDouble();
        if (count == 0)
            first = t;
        last = t;
        ++count;
    }
    return count == expected;
}

double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

template <typename F> double timedMs(F&& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (tool_process::isChild(argc, argv))
        return tool_process::runChild(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%d secrets held\n", bench::holdSecrets());
    int flood = argc > 1 ? std::max(100, QByteArray(argv[1]).toInt()) : kFlood;
    int stored = std::max(flood, kStored);

    TestHome home;
    store::init(home.documents());
    for (const char* name : { "hive-setting", "hive-mqtt", "hive-subscription" })
        store::openBox(QString::fromLatin1(name));

    MosquittoFixture broker(
        QStringLiteral("max_queued_messages 0\nmax_queued_bytes 0\nmax_inflight_messages 20"), false);
    if (!broker.start()) {
        std::fprintf(stdout, "broker: %s\n", qPrintable(broker.errorString()));
        return 1;
    }
    const quint16 port = broker.anonymousPort();
    if (argc > 1 && QByteArray(argv[1]) == "--record-worker")
        return benchRecordWorker(broker);
    benchLargeCard();

    auto* provider = new BlocProvider<BlocMqtt>(
        [] { return std::make_unique<BlocMqtt>(); }, [](QWidget* parent) { return new MQTTPage(parent); });
    provider->resize(1280, 800);
    provider->show();
    if (!QTest::qWaitForWindowExposed(provider))
        return 1;
    auto* page = provider->findChild<MQTTPage*>();
    BlocMqtt* bloc = page->blocMqtt();
    MqttMessageList* list = page->messageList();

    // The page connected as the technician does: a stored profile, the topic subscribed at QoS 1.
    const MqttClientInfo profile { QStringLiteral("flood"), QStringLiteral("bench-page"),
        QStringLiteral("127.0.0.1"), port, QString(), QString(), false, false };
    bloc->storeProfile(profile);
    bloc->connectMqtt(profile, { QStringLiteral("flood/#") });
    auto subscribedAtBroker = [&broker](const QString& clientId) {
        return spinUntil(
            [&] { return broker.log().contains(clientId + QStringLiteral(" 1 flood/#")); }, 10000);
    };
    if (!subscribedAtBroker(profile.ClientId))
        return std::fprintf(stdout, "the page did not subscribe\n%s\n", qPrintable(broker.log())), 1;

    QTemporaryDir work;
    const QString arrivals = work.filePath(QStringLiteral("mosquitto_sub.txt"));
    QProcess reference;
    reference.setStandardOutputFile(arrivals);
    reference.start(QStringLiteral("mosquitto_sub"),
        { QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
            QStringLiteral("-i"), QStringLiteral("bench-reference"), QStringLiteral("-q"),
            QStringLiteral("1"), QStringLiteral("-t"), QStringLiteral("flood/#"), QStringLiteral("-C"),
            QString::number(flood), QStringLiteral("-F"), QStringLiteral("%U") });
    if (!reference.waitForStarted(5000))
        return std::fprintf(stdout, "mosquitto_sub did not start (package mosquitto-clients)\n"), 1;
    if (!subscribedAtBroker(QStringLiteral("bench-reference")))
        return std::fprintf(stdout, "mosquitto_sub did not subscribe\n"), 1;

    // Our own arrival times, taken where the client hands the message over.
    double ourFirst = 0;
    double ourLast = 0;
    int ourArrivals = 0;
    QObject::connect(bloc->mqttClient(), &MqttClient::messageReceived, [&] {
        const double t = nowSeconds();
        if (ourArrivals++ == 0)
            ourFirst = t;
        ourLast = t;
    });

    PaintWatch watch(list->viewport());
    Publisher publisher(port);
    std::printf("flood of %d messages at QoS 1 through mosquitto on 127.0.0.1\n", flood);
    watch.reset();
    publisher.start(0, flood);
    const bool shown = spinUntil(
        [&] {
            return GlobalVariable::boxMqttSubs()->length() == flood && list->model()->rowCount() == flood;
        },
        std::max(180000, flood));
    const double ourShown = nowSeconds();
    const qint64 gap = watch.longestGapMs();
    const size_t paints = watch.paints();
    publisher.wait();
    reference.waitForFinished(60000);
    double refFirst = 0;
    double refLast = 0;
    const bool refComplete = readArrivals(arrivals, flood, refFirst, refLast);
    if (!shown || !refComplete || !publisher.ok()) {
        std::printf("incomplete: page shows %d of %d, stored %d; mosquitto_sub complete %d; publisher %d\n",
            list->model()->rowCount(), flood, GlobalVariable::boxMqttSubs()->length(), refComplete,
            publisher.ok());
        return 1;
    }

    const double refRate = (flood - 1) / std::max(1e-6, refLast - refFirst);
    const double ourRate = (flood - 1) / std::max(1e-6, ourShown - ourFirst);
    const double ourReceiveRate = (flood - 1) / std::max(1e-6, ourLast - ourFirst);
    std::printf("publisher                 %9.0f msg/s (all acknowledged in %.2f s)\n",
        flood / publisher.seconds(), publisher.seconds());
    std::printf("mosquitto_sub received    %9.0f msg/s\n", refRate);
    std::printf("MQTT page received        %9.0f msg/s\n", ourReceiveRate);
    std::printf("MQTT page stored + shown  %9.0f msg/s   ratio %.2f x mosquitto_sub   (target >= %.1f)%s\n",
        ourRate, ourRate / refRate, kRateTarget, ourRate / refRate >= kRateTarget ? "" : "  MISSED");
    std::printf("longest repaint gap       %9lld ms   over %zu paints                (target <= %lld)%s\n",
        static_cast<long long>(gap), paints, static_cast<long long>(kGapTargetMs),
        gap <= kGapTargetMs ? "" : "  MISSED");

    // Large records into the list on screen, each followed to its card at the bottom.
    {
        // mosquitto_pub sends each from a file, so the publisher's own copies are not counted in
        // this process's memory.
        const QString payloadFile = work.filePath(QStringLiteral("large.json"));
        auto writePayload = [&](const QByteArray& payload) {
            QFile file(payloadFile);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && file.write(payload) == payload.size();
        };
        auto publishLarge = [&] {
            return QProcess::startDetached(QStringLiteral("mosquitto_pub"),
                { QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                    QString::number(port), QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-t"),
                    QStringLiteral("flood/large"), QStringLiteral("-f"), payloadFile });
        };
        struct Size {
            const char* name;
            qsizetype bytes;
            int count;
            qint64 gapTarget;
            qint64 worstGap = 0;
            double worstShown = 0;
            double sumShown = 0;
        };
        Size sizes[] = { { "1 MB", kMiB, 12, kGap1MbTargetMs }, { "8 MB", 8 * kMiB, 3, kGap8MbTargetMs } };
        QCoreApplication::processEvents();
        const double rssBefore = rssMb();
        qsizetype recordBytes = 0;
        int seq = 0;
        bool arrived = true;
        for (Size& size : sizes) {
            for (int n = 0; n < size.count && arrived; ++n) {
                qsizetype payloadBytes = 0;
                {
                    const QByteArray payload = largeJson(seq++, size.bytes);
                    payloadBytes = payload.size();
                    if (!writePayload(payload))
                        return std::printf("cannot write %s\n", qPrintable(payloadFile)), 1;
                }
                recordBytes += payloadBytes;
                const int rows = list->model()->rowCount();
                list->scrollToBottom();
                QCoreApplication::processEvents();
                watch.reset();
                QElapsedTimer sent;
                sent.start();
                if (!publishLarge())
                    return std::printf("mosquitto_pub did not start\n"), 1;
                arrived = spinUntil([&] { return list->model()->rowCount() > rows; }, 180000);
                list->scrollToBottom();
                const qint64 listed = watch.now();
                arrived = arrived && spinUntil([&] { return watch.lastPaint() > listed; }, 60000);
                const double shownMs = double(sent.nsecsElapsed()) / 1e6;
                spinUntil([] { return false; }, 100); // the paints right after it
                size.worstGap = std::max(size.worstGap, watch.longestGapMs());
                size.worstShown = std::max(size.worstShown, shownMs);
                size.sumShown += shownMs;
            }
        }
        const int expected = flood + seq;
        const bool stored = arrived
            && spinUntil([&] { return GlobalVariable::boxMqttSubs()->length() == expected; }, 60000);
        // Before the check below, which decodes every record whole.
        const double rssAfter = rssMb();
        // In order: the stored records' "seq" members count up from 0.
        bool inOrder = stored;
        const QStringList keys = GlobalVariable::boxMqttSubs()->keys();
        for (int i = 0; inOrder && i < seq; ++i) {
            const std::optional<QString> record
                = GlobalVariable::boxMqttSubs()->get(keys.at(keys.size() - seq + i));
            inOrder = record
                && record->startsWith(QStringLiteral("{\"topic\": \"flood/large\", \"msg\": {\"seq\":")
                    + QString::number(i) + QLatin1Char(','));
        }
        const double recordsMb = double(recordBytes) / double(kMiB);
        std::printf("large records into the list on screen:%s\n",
            stored && inOrder ? "" : "  NOT ALL STORED IN ORDER");
        for (const Size& size : sizes)
            std::printf(
                "  %2d x %s  longest paint gap %5lld ms (target < %lld)%s   card shown after %7.1f ms "
                "(mean %.1f)\n",
                size.count, size.name, static_cast<long long>(size.worstGap),
                static_cast<long long>(size.gapTarget), size.worstGap < size.gapTarget ? "" : "  MISSED",
                size.worstShown, size.sumShown / size.count);
        const double added = rssAfter - rssBefore;
        std::printf("  resident memory %.1f -> %.1f MB: %.1f MB added for %.1f MB of records, %.2f x "
                    "(target < %.0f)%s\n",
            rssBefore, rssAfter, added, recordsMb, added / recordsMb, kMemoryTarget,
            added < kMemoryTarget * recordsMb ? "" : "  MISSED");
        if (!stored || !inOrder)
            return 1;
        flood = expected;
    }
    stored = std::max(stored, flood); // a flood of kStored or more is listed whole already

    if (argc > 2 && QByteArray(argv[2]) == "--flood-only")
        return 0;
    // On to 100,000 received, stored and listed, then what a technician does with them.
    watch.reset();
    publisher.start(flood, stored - flood);
    const double moreStarted = nowSeconds();
    if (!spinUntil(
            [&] {
                return GlobalVariable::boxMqttSubs()->length() == stored
                    && list->model()->rowCount() == stored;
            },
            300000)) {
        std::printf("the page did not reach %d messages (shows %d)\n", stored, list->model()->rowCount());
        return 1;
    }
    std::printf("%d more received + shown %9.0f msg/s   longest repaint gap %lld ms\n", stored - flood,
        (stored - flood) / (nowSeconds() - moreStarted), static_cast<long long>(watch.longestGapMs()));
    publisher.wait();

    QScrollBar* bar = list->verticalScrollBar();
    const double toEnd = timedMs([&] {
        list->scrollToBottom();
        list->viewport()->repaint();
    });
    const double toMiddle = timedMs([&] {
        list->scrollTo(list->model()->index(stored / 2, 0), QAbstractItemView::PositionAtCenter);
        list->viewport()->repaint();
    });
    double worstPage = 0;
    const double pages = timedMs([&] {
        for (int i = 0; i < 100; ++i)
            worstPage = std::max(worstPage, timedMs([&] {
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                list->viewport()->repaint();
            }));
    });
    const double toStart = timedMs([&] {
        list->scrollToTop();
        list->viewport()->repaint();
    });
    const double resize = timedMs([&] {
        provider->resize(1000, 700);
        QCoreApplication::processEvents();
        list->viewport()->repaint();
    });
    const double selectRecord = timedMs([&] {
        const QModelIndex last = list->model()->index(stored - 1, 0);
        list->scrollTo(last);
        list->selectText(stored - 1, 0, int(last.data().toString().size()));
        list->viewport()->repaint();
    });
    std::printf("with %d messages listed (%d rows, %d stored):\n", stored, list->model()->rowCount(),
        GlobalVariable::boxMqttSubs()->length());
    std::printf("  scroll to the newest       %7.2f ms\n", toEnd);
    std::printf("  scroll to the middle       %7.2f ms\n", toMiddle);
    std::printf("  100 page steps             %7.2f ms (worst %.2f ms)\n", pages, worstPage);
    std::printf("  scroll to the oldest       %7.2f ms\n", toStart);
    std::printf("  resize the window          %7.2f ms\n", resize);
    std::printf("  select the newest record   %7.2f ms\n", selectRecord);
    std::printf("  resident memory            %7.1f MB\n", rssMb());

    // Leaving ends the connection, with eight 8 MB records still being made (handed over as the
    // client would): it waits for none of them. Coming back empties the 100,000 stored messages.
    const QByteArray leftBehind = largeJson(0, 8 * kMiB);
    for (int i = 0; i < kLeftBehind; ++i)
        bloc->onMessage(MqttMessage { QStringLiteral("flood/large"), leftBehind });
    const double leave = timedMs([&] { delete provider; });
    QWidget* again = nullptr;
    const double reopen = timedMs([&] {
        again = new BlocProvider<BlocMqtt>([] { return std::make_unique<BlocMqtt>(); },
            [](QWidget* parent) { return new MQTTPage(parent); });
        again->resize(1280, 800);
        again->show();
        QCoreApplication::processEvents();
    });
    std::printf(
        "  leave the page             %7.2f ms   (%d x 8 MB records still being made)\n", leave, kLeftBehind);
    std::printf("  open it again (emptied)    %7.2f ms   (%d stored afterwards)\n", reopen,
        GlobalVariable::boxMqttSubs()->length());
    delete again;
    return benchRecordWorker(broker);
}
