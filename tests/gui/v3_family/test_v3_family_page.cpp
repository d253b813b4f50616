// A family page of the shared v3-family body that the tool does not ship: encoder-like (its
// identity is an EncV3Info without a default record, no class-D box, two step-2 groups, the
// STREAMBACK box, settings read once). It is what the next family's developer writes: a bloc, a
// strategy, a descriptor, a layout and a page, and nothing under the shared page folder.

#include "../v3/tarn_v3_page_fixture.h"
#include "bloc/v3_family/v3_family_bloc.h"
#include "entity/enc/enc_v3_info.h"
#include "entity/v3/v3_player.h"
#include "page/v3_family/v3_family_page.h"
#include "platform/debug_log.h"
#include "utils/global_variable.h"
#include "widgets/buttons.h"
#include "widgets/palette_colors.h"

#include <QUrlQuery>

using namespace v3_page_test;

namespace {

// --- the family: about 100 lines ---------------------------------------------------------------

class ProbeStrategy : public V3FamilyStrategy {
public:
    // Only describes the write and sends nothing itself. Both numbers go out as decimal text, so a
    // txType of 1 becomes the field text "1".
    V3DeviceClient::FormWrite settingsForm(int txType, int sim) const override
    {
        V3DeviceClient::FormWrite write;
        write.path = QStringLiteral("/settings.htm");
        write.fields = { { QStringLiteral("slTxType"), QString::number(txType) },
            { QStringLiteral("slSim"), QString::number(sim) } };
        return write;
    }
    // The bare co_return makes this body a coroutine; without it the function would have no task
    // to return. Both show calls finish at once and leave the client untouched.
    QCoro::Task<> sendShowAudio(V3DeviceClient&, AudioShow) override { co_return; }
    QCoro::Task<> sendShowFM(V3DeviceClient&, FmShow) override { co_return; }
    // The streamback is taken by value, so its copy lives in the coroutine while the write is
    // awaited. The client is a reference and has to outlive the task.
    QCoro::Task<> streamBack(V3DeviceClient& client, Streamback streamback) override
    {
        V3DeviceClient::FormWrite write;
        write.path = QStringLiteral("/streamback.htm");
        write.fields = { { QStringLiteral("txtId"), streamback.deviceId },
            { QStringLiteral("txtSbUrl"), streamback.url },
            { QStringLiteral("txtSbTime"), QString::number(streamback.seconds) },
            { QStringLiteral("txtSetCmd"), QString::number(streamback.cmd) } };
        // The form is moved into the request, so it must be complete by here and not be read
        // afterwards.
        auto request = client.writeForm(std::move(write));
        co_await request;
    }
};

class ProbeBloc : public V3FamilyBloc<EncV3Info, V3Player> {
    Q_OBJECT
public:
    ProbeBloc()
        : V3FamilyBloc(std::make_unique<ProbeStrategy>(), V3Links::process(), label_print::LabelFamily::EncV3)
    {
    }
};

const V3FamilyDescriptor& probeDescriptor()
{
    // Filled once, at the first call, and kept until the program ends, so the returned reference
    // stays valid for each page built from it.
    static const V3FamilyDescriptor descriptor = [] {
        V3FamilyDescriptor d;
        d.pollClassD = false;
        d.startingModel = QStringLiteral("VIREL-ENC");
        d.stepFourPushesDefaultIdentity = false;
        return d;
    }();
    return descriptor;
}

V3FamilyLayout probeLayout()
{
    V3FamilyLayout layout;
    layout.title = QStringLiteral("ENC PROBE");
    // Goes with readsTheSettingsOnce(), which stores new settings while the page is open and
    // expects the old ones to stay on it.
    layout.followSettings = false;
    layout.copy = device_panels::PanelCopy::Edition;
    layout.classDBox = false;
    layout.gsmBlock = device_page::GsmHeading::Edition;
    layout.streambackTools = true;
    layout.toolWidth = 100;
    return layout;
}

class ProbePage : public V3FamilyPage<ProbeBloc> {
public:
    explicit ProbePage(QWidget* parent)
        : V3FamilyPage(probeDescriptor(), probeLayout(),
            { std::nullopt,
                [](const EncV3Info& record, ProbeBloc&) {
                    // This text is how the tests see that the identity has been read:
                    // aTileDrivesTheFamilysStrategy() waits for "tarnid ENCPROBE01". Until then
                    // the page shows the last text of this group, which drawsTheFamilysRegions()
                    // looks for.
                    return new QLabel(QStringLiteral("tarnid ") + record.tarnId);
                },
                QStringLiteral(">>>Thông tin"), QStringLiteral("chưa lấy được thông tin") },
            parent)
    {
        using device_page::ChoiceTile;
        // One check shared by both streamback tiles, so they refuse under the same condition. It
        // captures the page, and must not be called once the page is gone.
        auto streamback = [this] { return needsStreamback(); };
        V3FamilyParts parts;
        parts.titleExtras = { [] { return new QLabel(QStringLiteral("probe extra")); } };
        parts.toolExtras = { [this] {
            // bloc() is called when the button is pressed, not while the page is being built.
            return new ButtonAction(QStringLiteral("probe tool"), palette_colors::blueGrey, 40, 100,
                [this] { bloc()->sinkMessage(QStringLiteral("probe tool pressed")); });
        } };
        // The sum of the two group widths below, 120 + 240. Change them together.
        parts.stepTwoWidth = 360;
        parts.stepTwoCurrent = [](int) { return false; };
        // The argument of startStreamback() is the command that ends up in txtSetCmd: "Tắt" passes
        // 2 and the form carries "2". "Phát" has a check but an empty action, as the tests need
        // just its place under the caption.
        parts.stepTwo = {
            { QStringLiteral("streamback"), 120,
                { ChoiceTile { QStringLiteral("Bật"), 21, streamback, [this] { startStreamback(0); } },
                    ChoiceTile { QStringLiteral("Tắt"), 22, streamback, [this] { startStreamback(2); } } } },
            { QStringLiteral("bản tin"), 240,
                { ChoiceTile { QStringLiteral("Phát"), 23, [this] { return needsIdAndFile(); }, {} } } },
        };
        // Has to come last: the parts are moved away here, so anything set on them later would not
        // reach the page.
        build(std::move(parts));
    }
};

// --- the tests ---------------------------------------------------------------------------------

QByteArray encoderInfo()
{
    // The sample record with its id replaced, so that finding ENCPROBE01 on the page or in a form
    // proves it was read from this device and is not a default.
    OrderedJson json = decodeJsonObject(FakeV3Device::sampleEncV3Info());
    json["tarnId"] = "ENCPROBE01";
    return encodeJson(json);
}

} // namespace

class TestV3FamilyPage : public QObject {
    Q_OBJECT
private slots:
    // The order matters. The page reads its settings once, so the streamback URL and duration must
    // be stored before it is built, and the identity must be in place before its first read.
    void init()
    {
        QVERIFY(f.start([](AppSetting& s) {
            s.streamback_url = QStringLiteral("icecast://source@stream.invalid:1724/probe");
            s.streamback_duration = 60;
        }));
        f.device->setResource("/index.json", encoderInfo());
        window = std::make_unique<QWidget>();
        window->resize(1280, 900);
        auto* column = new QVBoxLayout(window.get());
        provider = new BlocProvider<ProbeBloc>([] { return std::make_unique<ProbeBloc>(); },
            [](QWidget* parent) { return new ProbePage(parent); });
        // The layout makes the window the provider's parent, so the window owns the provider and
        // the page in it. The two raw pointers of this class are valid until cleanup() resets the
        // window.
        column->addWidget(provider);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // ProbePage has no Q_OBJECT of its own, so qobject_cast could not tell it from its base;
        // dynamic_cast can.
        page = dynamic_cast<ProbePage*>(provider->page());
        QVERIFY(page);
    }
    // The window goes first, so the page and its bloc are gone before the fixture they talk to is
    // stopped.
    void cleanup()
    {
        window.reset();
        f.stop();
    }

    // The regions the family chose, and only those.
    void drawsTheFamilysRegions()
    {
        QVERIFY(gui_find::label(page, QStringLiteral("ENC PROBE")));
        QVERIFY(gui_find::label(page, QStringLiteral("probe extra")));
        QVERIFY(gui_find::label(page, QStringLiteral("chưa lấy được thông tin")));
        QVERIFY(gui_find::label(page, QStringLiteral(">>>3G/4G")));
        QVERIFY(gui_find::label(page, QStringLiteral("STREAMBACK")));
        // QVERIFY2 names the missing button, which a plain check inside a loop would not.
        for (const QString& tool :
            { QStringLiteral("play"), QStringLiteral("stop"), QStringLiteral("virtualization") })
            QVERIFY2(gui_find::button(page, tool), qPrintable(tool));
        // Each step-2 group under its caption.
        for (const auto& [tile, caption] :
            { std::pair { QStringLiteral("Tắt"), QStringLiteral("streamback") },
                std::pair { QStringLiteral("Phát"), QStringLiteral("bản tin") } })
            QVERIFY2(
                gui_find::label(gui_find::button(page, tile)->parentWidget(), caption), qPrintable(caption));
        // These checks come after the ones that found other regions, so a page that drew nothing
        // could not pass them by being empty.
        QVERIFY(!gui_find::label(page, QStringLiteral(">>>ClassD")));
        QVERIFY(!gui_find::label(page, QStringLiteral("> Steamback")));
        QVERIFY(!gui_find::label(page, QStringLiteral("thiết bị đang mất mạng")));
        // The address line, black: nothing feeds the MQTT state.
        QVERIFY(gui_find::label(page, f.device->baseUrl()));

        tap(page, QStringLiteral("probe tool"));
        QTRY_COMPARE(toastText(page), QStringLiteral("probe tool pressed"));
        // The external player gets the listener form of the settings' streamback URL.
        DebugLogCapture log;
        // The capture is created before the tap, so the line cannot be logged before anyone
        // listens.
        tap(page, QStringLiteral("virtualization"));
        QTRY_VERIFY(log.anyStartsWith(QStringLiteral("runProcessCli ")));
    }

    // A step-2 tile refuses before the identity is read, then drives the family's strategy.
    void aTileDrivesTheFamilysStrategy()
    {
        // Tapped straight after init(), while the identity is still unread. A wait placed before
        // this line would let the read finish and the tile would no longer refuse.
        tap(page, QStringLiteral("Bật"));
        QTRY_COMPARE(toastText(page), QStringLiteral("streamback error"));
        QVERIFY(f.device->requestsTo("/streamback.htm").isEmpty());

        // From here the id is known, so the second tap passes the check. The limit is 6 s instead
        // of the 5 s QTRY_VERIFY allows.
        QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(page, QStringLiteral("tarnid ENCPROBE01")), 6000);
        tap(page, QStringLiteral("Tắt"));
        QVERIFY(f.device->waitForPath("/streamback.htm"));
        const QUrlQuery form(QString::fromUtf8(f.device->requestsTo("/streamback.htm").first().body));
        QCOMPARE(form.queryItemValue(QStringLiteral("txtId")), QStringLiteral("ENCPROBE01"));
        // FullyDecoded turns codes such as %3A and %2F back into ":" and "/"; the default decoding
        // may leave them in the value and the comparison would fail.
        QCOMPARE(form.queryItemValue(QStringLiteral("txtSbUrl"), QUrl::FullyDecoded),
            QStringLiteral("icecast://source@stream.invalid:1724/probe"));
        QCOMPARE(form.queryItemValue(QStringLiteral("txtSbTime")), QStringLiteral("60"));
        QCOMPARE(form.queryItemValue(QStringLiteral("txtSetCmd")), QStringLiteral("2"));
    }

    // Settings read once: a change stored while the page is open does not reach it.
    void readsTheSettingsOnce()
    {
        // Taken before the new settings are stored, as the value that must still hold afterwards.
        const QString address = f.device->baseUrl();
        f.storeSetting([](AppSetting& s) {
            s.device_ip = QStringLiteral("http://127.0.0.9");
            s.tester = QStringLiteral("other");
        });
        // There is no event to wait for when nothing should happen, so the change gets 100 ms to
        // show up wrongly.
        QTest::qWait(100);
        QVERIFY(gui_find::label(page, address));
        QVERIFY(gui_find::label(page, QStringLiteral("Tester: dorvik")));
        // The page's reads still go to the device it opened with.
        QCOMPARE(GlobalVariable::deviceAddress, address);
    }

private:
    // Declared before the window, so it is destroyed after it, the same order as in cleanup().
    Fixture f;
    std::unique_ptr<QWidget> window;
    BlocProvider<ProbeBloc>* provider = nullptr;
    ProbePage* page = nullptr;
};

QTEST_MAIN(TestV3FamilyPage)
#include "test_v3_family_page.moc"
