/*
 * Checks the behaviour that several device blocs share, from two sides. A small bloc made for the
 * test, with its own strategy and player record, shows which decisions and texts come from the
 * family and which from the shared code. Table-driven tests then put real blocs through the same
 * bad replies and connection closes. For these, watch hides the bloc's type behind one function
 * type, so a single test body can build it, start its read and compare what its streams delivered.
 */
#include "bloc/bloc_enc_v3.h"
#include "bloc/bloc_tarn_enc.h"
#include "bloc/bloc_tarn_v2.h"
#include "bloc/bloc_tarn_v3.h"
#include "bloc/htn/bloc_htn.h"
#include "bloc/v3_family/v3_family_bloc.h"
#include "entity/v3/v3_info.h"
#include "entity/v3/v3_player.h"
#include "platform/debug_log.h"
#include "utils/global_variable.h"
#include "v3_bloc_fixture.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <type_traits>

// A family put together from the shared pieces only, the way the encoder and the editions
// are: its own player record, a pre-check before the registration, another settings text.
namespace {

// Shared between a test and the strategy inside its bloc. The test sets check before a read to
// choose the pre-check's answer, and reads the counters afterwards to see which hooks ran.
struct Probe {
    V3DeviceClient::KnownCheck check;
    int checks = 0;
    int created = 0;
};

class ProbeStrategy : public V3FamilyStrategy {
public:
    explicit ProbeStrategy(std::shared_ptr<Probe> probe)
        : m_probe(std::move(probe))
    {
    }
    // Two fields, a success text and a failure suffix that differ from those of BlocTarnV3, so a
    // test can tell whether the shared code really uses what the strategy returns.
    V3DeviceClient::FormWrite settingsForm(int txType, int sim) const override
    {
        V3DeviceClient::FormWrite write;
        write.path = QStringLiteral("/settings.htm");
        write.fields = { { QStringLiteral("slTxType"), QString::number(txType) },
            { QStringLiteral("slSim"), QString::number(sim) } };
        write.logReply = QStringLiteral("changeSettings");
        write.successText = QStringLiteral("probe ok");
        write.reportStatus = true;
        write.onFailure = V3DeviceClient::FormWrite::OnFailure::Message;
        // Ends the failure text with a character that is easy to recognise; the last test looks
        // for it.
        write.failureSuffix = QStringLiteral("}");
        return write;
    }
    V3DeviceClient::Registration registration(V3DeviceClient&, const QString&, const QString&) override
    {
        // The hooks hold their own shared pointer and not this, so the counters stay valid for as
        // long as a hook exists, independently of the strategy.
        auto probe = m_probe;
        V3DeviceClient::Registration registration;
        // The captures of a coroutine lambda live in the lambda object, not in the coroutine
        // frame. The body reads probe and finishes without suspending; with a co_await added
        // before that, the lambda would have to outlive the suspension.
        registration.alreadyKnown = [probe]() -> QCoro::Task<V3DeviceClient::KnownCheck> {
            ++probe->checks;
            co_return probe->check;
        };
        registration.afterCreated = [probe] { ++probe->created; };
        return registration;
    }
    // The co_return makes each of these three a coroutine that finishes at once and sends nothing.
    // They exist to complete the interface.
    QCoro::Task<> sendShowAudio(V3DeviceClient&, AudioShow) override { co_return; }
    QCoro::Task<> sendShowFM(V3DeviceClient&, FmShow) override { co_return; }
    QCoro::Task<> streamBack(V3DeviceClient&, Streamback) override { co_return; }

private:
    std::shared_ptr<Probe> m_probe;
};

// The template arguments choose the records for identity and player. V3PlayerString is the player
// record whose mid is text, which the last test relies on.
class ProbeBloc : public V3FamilyBloc<V3Info, V3PlayerString> {
public:
    explicit ProbeBloc(std::shared_ptr<Probe> probe)
        : V3FamilyBloc(std::make_unique<ProbeStrategy>(std::move(probe)), V3Links::process(),
            label_print::LabelFamily::HtnObel)
    {
    }
};

struct Fixture : V3BlocFixture {
    // The device registration is answered with 201 by default, so a registration that is sent
    // counts as created. A test that needs a login answer adds that route itself.
    Fixture() { admin.route("POST", "/admin/devices", FakeHttpReply::json(201, "{}")); }
};

// One family's bloc with one of its reads, the texts it shows and what the read's stream gets
// (a media id as its number, a record as "record").
struct WatchedRead {
    // Declared first and so destroyed last: the listeners' context goes while the streams it
    // listens on still exist. The listeners keep a reference to the whole struct, so it must stay
    // in place once a read has been set up.
    std::unique_ptr<QObject> bloc;
    QObject context;
    std::function<void()> read;
    QStringList messages;
    QStringList pushed;
};
using StartRead = std::function<void(WatchedRead&)>;

// Bloc is named by the caller, and the other two types are deduced from the lambdas. The bloc is
// built when the returned function runs, not when the data row is made, because by then the test's
// Fixture with its servers exists.
template <class Bloc, class StreamOf, class Read> StartRead watch(StreamOf stream, Read read)
{
    return [stream, read](WatchedRead& w) {
        auto* bloc = new Bloc;
        // Ownership goes to the struct as a plain QObject, whose virtual destructor deletes the
        // right type. The typed pointer is kept in the lambdas, since the read needs the bloc's
        // own methods.
        w.bloc.reset(bloc);
        bloc->streamMessage().listen(&w.context, [&w](const QString& text) { w.messages << text; });
        stream(*bloc).listen(&w.context, [&w](const auto& value) {
            // The choice must be made at compile time, because QString::number would not compile
            // for a record type.
            if constexpr (std::is_integral_v<std::decay_t<decltype(value)>>)
                w.pushed << QString::number(value);
            else
                w.pushed << QStringLiteral("record");
        });
        w.read = [bloc, read] { read(*bloc); };
    };
}

} // namespace

// Needed so that a StartRead can be a column type of the test data. It has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(StartRead)

#define READ(Bloc, Stream, read)                                                                             \
    watch<Bloc>(                                                                                             \
        [](Bloc & b) -> auto& { return b.Stream(); }, [](Bloc& b) { b.read; })

class TestV3FamilyBloc : public QObject {
    Q_OBJECT
private slots:
    void preCheckDecidesTheRegistration()
    {
        Fixture f;
        auto probe = std::make_shared<Probe>();
        ProbeBloc bloc(probe);
        QStringList messages;
        QObject context;
        bloc.streamMessage().listen(&context, [&](const QString& text) { messages << text; });
        DebugLogCapture log;

        // The answer is set before the read because the pre-check runs as part of handling the
        // identity reply.
        probe->check = V3DeviceClient::KnownCheck::known();
        bloc.getDeviceInfo();
        QTRY_COMPARE(messages, QStringList { "thiết bị đã được thêm lên hệ thống" });
        QVERIFY(log.contains(QStringLiteral("isIot true")));
        // A known device must not be registered. Zero requests also shows that this bloc sends no
        // login, so the next phase can wait for its first request.
        QCOMPARE(f.admin.requestCount(), 0);

        // The same bloc now gets the other answer. The two checks counted below show that the
        // pre-check runs again for each identity read and is not remembered.
        probe->check = V3DeviceClient::KnownCheck::notKnown();
        bloc.getDeviceInfo();
        QVERIFY(f.admin.waitForRequests(1));
        QTRY_COMPARE(probe->created, 1);
        QVERIFY(log.contains(QStringLiteral("isIot false")));
        QCOMPARE(probe->checks, 2);
        // The count is still 1, the text of the first phase, so a registration answered with 201
        // adds no message.
        QCOMPARE(messages.size(), 1);
        // The plain identity log form: the host, then the URL alone.
        QVERIFY(log.contains(f.device.baseUrl() + QStringLiteral("/index.json")));
    }

    // A 200 whose JSON is not an object, on any read of any family, is logged and dropped: no
    // text, nothing for the panel (it keeps the record it drew); the v2 player line reads 0.
    void wrongKindRepliesAreLoggedAndDropped_data()
    {
        QTest::addColumn<StartRead>("start");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("pushed"); // what each reply gives the read's stream, if anything
        // Most rows leave pushed at its empty default, meaning that the stream gets nothing.
        const auto row
            = [](const char* name, const StartRead& start, const char* path, const char* pushed = "") {
                  QTest::newRow(name) << start << QByteArray(path) << QString::fromLatin1(pushed);
              };
        row("v2 info", READ(BlocTarnV2, streamDeviceInfo, getDeviceInfo()), "/index.json");
        row("v2 status", READ(BlocTarnV2, streamDeviceStatus, getDeviceStatus()), "/status.json");
        row("v2 about", READ(BlocTarnV2, streamDeviceAbout, getDeviceAbout()), "/about.json");
        row("v2 gsm", READ(BlocTarnV2, streamDeviceGsm, getGsm()), "/gsm.json");
        row("v2 class-D", READ(BlocTarnV2, streamDeviceClassD, getDeviceClassD()), "/classd.json");
        // Each bad reply has to push the number 0 here. The legacy encoder's player row watches a
        // stream of the same name but expects no push at all.
        row("v2 player", READ(BlocTarnV2, streamMidPlaying, getPlayer()), "/player.json", "0");
        row("v2 io", READ(BlocTarnV2, streamIoct, getIoct()), "/io.json");
        row("v2 io switch", READ(BlocTarnV2, streamIoct, ioctControl(1, 1)), "/io-ct.json");
        row("legacy encoder info", READ(BlocTarnENC, streamDeviceInfo, getDeviceInfo()), "/index.json");
        row("legacy encoder status", READ(BlocTarnENC, streamDeviceStatus, getDeviceStatus()),
            "/status.json");
        row("legacy encoder about", READ(BlocTarnENC, streamDeviceAbout, getDeviceAbout()), "/about.json");
        row("legacy encoder gsm", READ(BlocTarnENC, streamDeviceGsm, getGsm()), "/gsm.json");
        row("legacy encoder player", READ(BlocTarnENC, streamMidPlaying, getPlayer()), "/player.json");
        row("v3 info", READ(BlocTarnV3, streamDeviceInfo, getDeviceInfo()), "/index.json");
        row("v3 status", READ(BlocTarnV3, streamDeviceStatus, getDeviceStatus()), "/status.json");
        row("v3 about", READ(BlocTarnV3, streamDeviceAbout, getDeviceAbout()), "/about.json");
        row("v3 gsm", READ(BlocTarnV3, streamDeviceGsm, getGsm()), "/gsm.json");
        row("v3 settings", READ(BlocTarnV3, streamDeviceSettings, getDeviceSettings()), "/settings.json");
        row("v3 class-D", READ(BlocTarnV3, streamDeviceClassD, getDeviceClassD()), "/classd.json");
        row("v3 player", READ(BlocTarnV3, streamPlayer, getPlayer()), "/player.json");
        row("v3 io", READ(BlocTarnV3, streamIoct, getIoct()), "/io.json");
        row("v3 io switch", READ(BlocTarnV3, streamIoct, ioctControl(1, 1)), "/io-ct.json");
        row("encoder v3 info", READ(BlocEncV3, streamDeviceInfo, getDeviceInfo()), "/index.json");
        row("encoder v3 player", READ(BlocEncV3, streamPlayer, getPlayer()), "/player.json");
        row("encoder v3 io", READ(BlocEncV3, streamIoct, getIoct()), "/io.json");
        row("Brask info", READ(BlocHtnBrask, streamDeviceInfo, getDeviceInfo()), "/index.json");
        row("Brask io", READ(BlocHtnBrask, streamIoct, getIoct()), "/io.json");
        row("Obel player", READ(BlocHtnObel, streamPlayer, getPlayer()), "/player.json");
        row("Obel io switch", READ(BlocHtnObel, streamIoct, ioctControl(1, 1)), "/io-ct.json");
        row("Sarn status", READ(BlocHtnSarn, streamDeviceStatus, getDeviceStatus()), "/status.json");
        row("Sarn io", READ(BlocHtnSarn, streamIoct, getIoct()), "/io.json");
    }

    void wrongKindRepliesAreLoggedAndDropped()
    {
        QFETCH(StartRead, start);
        QFETCH(QByteArray, path);
        QFETCH(QString, pushed);
        Fixture f;
        // Blocs such as BlocTarnV3 log in while being built; a good answer keeps a failed login
        // from adding to the texts and log lines examined.
        f.admin.route("POST", "/admin/login", FakeHttpReply::json(200, R"({"token":"tok-1"})"));
        WatchedRead watched;
        start(watched);
        QTest::qWait(100); // whatever the bloc does as it starts
        // Clears the texts shown at start but not pushed, so a value delivered during start would
        // still fail the comparison at the end.
        watched.messages.clear();
        DebugLogCapture log;
        // An array, a string and a number. All three are valid JSON, so the parser accepts them
        // and the refusal has to come from the check for an object.
        const QList<QByteArray> bodies { "[]", "\"x\"", "7" };
        for (qsizetype i = 0; i < bodies.size(); ++i) {
            f.device.script("GET", path, FakeHttpReply::json(200, bodies[i]));
            watched.read();
            // Waits until this reply has been logged before the next body is scripted, so that
            // each read meets its own body. The count must grow by exactly one per reply.
            QTRY_COMPARE(log.lines().filter(QStringLiteral("expected object, got ")).size(), i + 1);
        }
        QTest::qWait(50);
        QCOMPARE(watched.messages, QStringList());
        // For the v2 player the three bodies give three "0" entries; for the other rows the list
        // must be empty.
        QCOMPARE(watched.pushed, pushed.isEmpty() ? QStringList() : QStringList(bodies.size(), pushed));
    }

    // The io switch changes the device, so it goes once: against a peer that closes a kept
    // connection after reading the next request, ten taps are ten requests, each answered.
    void theIoSwitchGoesOnce_data()
    {
        QTest::addColumn<StartRead>("start");
        QTest::newRow("v2") << READ(BlocTarnV2, streamIoct, ioctControl(1, 1));
        QTest::newRow("v3") << READ(BlocTarnV3, streamIoct, ioctControl(1, 1));
        QTest::newRow("encoder v3") << READ(BlocEncV3, streamIoct, ioctControl(1, 1));
        QTest::newRow("Obel") << READ(BlocHtnObel, streamIoct, ioctControl(1, 1));
    }
    void theIoSwitchGoesOnce()
    {
        QFETCH(StartRead, start);
        Fixture f;
        // Set before the bloc is built, so that it applies from the first connection on.
        f.device.server().setKeptConnections(FakeHttpServer::KeptConnections::ClosedAfterReading);
        WatchedRead watched;
        start(watched);
        constexpr int taps = 10;
        for (int tap = 1; tap <= taps; ++tap) {
            watched.read();
            // The next tap waits for this one's push, so the taps follow one another and each can
            // meet the connection the last one left open. A tap that was lost or pushed twice
            // makes the count differ.
            QTRY_COMPARE(watched.pushed.size(), tap);
        }
        QTest::qWait(100); // time for another request, were one sent
        QCOMPARE(f.device.requestsTo("/io-ct.json").size(), taps);
        // The filter picks out the io texts and leaves aside messages about other things, such as
        // those a bloc may show as it starts.
        QCOMPARE(watched.messages.filter(QStringLiteral("ioct")), QStringList());
    }

    void familyRecordAndTextsComeFromTheFamily()
    {
        Fixture f;
        ProbeBloc bloc(std::make_shared<Probe>());
        QList<V3PlayerString> players;
        QStringList messages;
        QObject context;
        bloc.streamPlayer().listen(&context, [&](const V3PlayerString& p) { players << p; });
        bloc.streamMessage().listen(&context, [&](const QString& text) { messages << text; });
        // The mid "A1" is not a number, so it arrives intact only if the player record given as
        // template argument is the one that reads the reply.
        f.device.setResource(
            "/player.json", R"({"playlist":[{"mid":"A1","cycle":1,"file":"f","t_now":0,"t_end":9}]})");
        bloc.getPlayer();
        QTRY_COMPARE(players.size(), 1);
        QCOMPARE(players.first().playlist.first().mid, QStringLiteral("A1"));

        bloc.changeSettings(0, 1);
        QTRY_COMPARE(messages, QStringList { "probe ok" });
        // The body holds just the two fields ProbeStrategy lists, so the shared code must add none
        // of its own.
        QCOMPARE(f.device.requestsTo("/settings.htm").first().body, QByteArray("slTxType=0&slSim=1"));
        f.device.script("POST", "/settings.htm", FakeHttpReply::closed());
        bloc.changeSettings(0, 1);
        QTRY_COMPARE(messages.size(), 2);
        // The text has the shared "fail " in front and the strategy's suffix at the end, with the
        // reason for the failure between them.
        QVERIFY(messages.last().startsWith(QStringLiteral("fail "))
            && messages.last().endsWith(QLatin1Char('}')));
    }
};

#undef READ

// A QCoreApplication is enough, as nothing here opens a window. READ is undefined just above
// because its short name is meant for the data rows alone.
QTEST_GUILESS_MAIN(TestV3FamilyBloc)
#include "test_v3_family_bloc.moc"
