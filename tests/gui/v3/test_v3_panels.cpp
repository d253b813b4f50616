/*
 * Builds the v3 device panels straight from records, with no page, device or network, and checks
 * what they show and what they ask for. Each test fills a default record, gives it to a panel
 * function together with a recording bloc, shows the panel, then reads labels by their accessible
 * names or clicks its icons and buttons. The clicks end up as strings in the bloc's call list,
 * which the tests compare whole, so a missing, extra or reordered call fails. The bloc is declared
 * before the panels in each test, so it outlives the widgets that refer to it.
 */
#include "entity/default_records.h"
#include "entity/v3/v3_player.h"
#include "fakes/gui_find.h"
#include "fakes/test_env.h"
#include "page/device_page/component/device_panels.h"
#include "page/device_page/player_line.h"
#include "widgets/plain_label.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

#include <memory>

using device_panels::PanelCopy;

namespace {

// Records what the panels ask of their bloc, in order.
class RecordingBloc : public BlocDevicePanels {
public:
    // One list for every panel built on the same bloc, so the order of calls across panels can be
    // checked too. The stream getters add nothing to it.
    QStringList calls;
    void getDeviceAbout() override { calls << "getDeviceAbout"; }
    void getDeviceStatus() override { calls << "getDeviceStatus"; }
    void getDeviceSettings() override { calls << "getDeviceSettings"; }
    void getDeviceInfo() override { calls << "getDeviceInfo"; }
    void sinkDeviceAbout(V3About record) override
    {
        // The record is reduced to whether it equals the default, which is all the refresh test
        // needs to tell a reset from any other record.
        calls << (record == GlobalVariable::v3AboutDefault() ? "sinkDeviceAbout default" : "sinkDeviceAbout");
    }
    void sinkDeviceStatus(V3Status record) override
    {
        calls << (record == GlobalVariable::v3StatusDefault() ? "sinkDeviceStatus default"
                                                              : "sinkDeviceStatus");
    }
    void classDCfgMonitorChannel(int channel) override { calls << QStringLiteral("classd %1").arg(channel); }
    Stream<V3About>& streamDeviceAbout() override { return about; }
    Stream<V3Status>& streamDeviceStatus() override { return status; }
    Stream<V3Setting>& streamDeviceSettings() override { return settings; }
    Stream<V3ClassD>& streamDeviceClassD() override { return classD; }
    // The tests sink nothing into these four streams, so what a panel shows comes from the record
    // it was built with. They are members because the getters hand out references to them.
    Stream<V3About> about;
    Stream<V3Status> status;
    Stream<V3Setting> settings;
    Stream<V3ClassD> classD;
};

// Takes ownership of the panel: it is destroyed when the caller's pointer leaves scope, before the
// bloc declared above it.
std::unique_ptr<QWidget> shown(QWidget* panel)
{
    std::unique_ptr<QWidget> owner(panel);
    owner->show();
    return owner;
}

// The value shown in the row labelled `label` (the value label carries the row's label as
// its accessible name), or "<none>" when the panel has no such row.
QString valueOf(const QWidget* root, const QString& label)
{
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->accessibleName() == label)
            return l->text();
    // A marker rather than an empty string, so a missing row can't be mistaken for a row whose
    // value is empty.
    return QStringLiteral("<none>");
}

} // namespace

class TestV3Panels : public QObject {
    Q_OBJECT
private slots:
    // Codes outside the known ones differ by row: network type and SIM fall back to "--", while
    // mobile mode prints the number itself, as -1 and 5 show. The badge appears for ioct 1 and 2
    // but not for 0 or -1, so a plain non-zero test would fail the default record.
    void settingsTexts_data()
    {
        QTest::addColumn<qint64>("txtype");
        QTest::addColumn<qint64>("sim");
        QTest::addColumn<qint64>("mobileMode");
        QTest::addColumn<qint64>("ioct");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("badge");
        QTest::newRow("default record")
            << -1LL << -1LL << -1LL << -1LL << QStringList { "--", "--", "-1" } << false;
        QTest::newRow("ethernet esim 4G")
            << 0LL << 1LL << 4LL << 1LL << QStringList { "Ethernet", "eSim", "4G" } << true;
        QTest::newRow("mobile psim auto")
            << 1LL << 0LL << 0LL << 0LL << QStringList { "Mobile Data", "pSim", "AUTO" } << false;
        QTest::newRow("wifi, odd values")
            << 2LL << 2LL << 5LL << 2LL << QStringList { "Wifi", "--", "5" } << true;
        QTest::newRow("txtype 3") << 3LL << 1LL << 3LL << 0LL << QStringList { "--", "eSim", "3G" } << false;
    }

    void settingsTexts()
    {
        QFETCH(qint64, txtype);
        QFETCH(qint64, sim);
        QFETCH(qint64, mobileMode);
        QFETCH(qint64, ioct);
        QFETCH(QStringList, texts);
        QFETCH(bool, badge);
        RecordingBloc bloc;
        V3Setting record = GlobalVariable::v3SettingDefault();
        record.txtype = txtype;
        record.sim = sim;
        record.mobileMode = mobileMode;
        record.ioct = ioct;
        auto panel = shown(device_panels::wV3Setting(record, bloc, PanelCopy::Gateway));
        // The list stands in its own parentheses because the preprocessor would otherwise split
        // the macro's arguments at the commas inside the braces.
        QCOMPARE((QStringList { valueOf(panel.get(), "Network Type"), valueOf(panel.get(), "SIM selection"),
                     valueOf(panel.get(), "Mobile mode") }),
            texts);
        // The Ioct label is there in every case; only the Enable badge depends on the value.
        QVERIFY(gui_find::label(panel.get(), "Ioct"));
        QCOMPARE(gui_find::label(panel.get(), "Enable") != nullptr, badge);
        QTest::mouseClick(gui_find::named<QWidget>(panel.get(), "refresh"), Qt::LeftButton);
        // Unlike the about and status panels, a settings refresh only reads and pushes no default
        // record.
        QCOMPARE(bloc.calls, QStringList { "getDeviceSettings" });
    }

    // Three panels share one bloc, so the list shows that each about or status refresh asks for
    // the read first and sinks the default second, both before the next click. The identity
    // refresh only reads.
    void refreshReadsThenPushesTheDefault()
    {
        RecordingBloc bloc;
        auto about
            = shown(device_panels::wV3About(GlobalVariable::v3AboutDefault(), bloc, PanelCopy::Edition));
        auto status
            = shown(device_panels::wV3Status(GlobalVariable::v3StatusDefault(), bloc, PanelCopy::Edition));
        auto info = shown(device_panels::wV3Info(GlobalVariable::v3infoDefault(), bloc, PanelCopy::Gateway));
        QTest::mouseClick(gui_find::named<QWidget>(about.get(), "refresh"), Qt::LeftButton);
        QTest::mouseClick(gui_find::named<QWidget>(status.get(), "refresh"), Qt::LeftButton);
        QTest::mouseClick(gui_find::named<QWidget>(info.get(), "refresh"), Qt::LeftButton);
        QCOMPARE(bloc.calls,
            (QStringList { "getDeviceAbout", "sinkDeviceAbout default", "getDeviceStatus",
                "sinkDeviceStatus default", "getDeviceInfo" }));
    }

    // The gateway copy keeps only its rows; the edition copy has them all.
    void copiesDifferInTitlesAndRows()
    {
        // Both copies get the same record, so any difference in rows comes from the PanelCopy
        // argument alone.
        RecordingBloc bloc;
        V3About record = GlobalVariable::v3AboutDefault();
        record.wanInfo = QStringLiteral("4G");
        record.systemInfo.gsm_imei = QStringLiteral("861234");
        auto gatewayAbout = shown(device_panels::wV3About(record, bloc, PanelCopy::Gateway));
        auto editionAbout = shown(device_panels::wV3About(record, bloc, PanelCopy::Edition));
        QVERIFY(gui_find::label(gatewayAbout.get(), "> Thông tin khác"));
        QCOMPARE(valueOf(gatewayAbout.get(), "WAN"), QStringLiteral("4G"));
        QCOMPARE(valueOf(gatewayAbout.get(), "gsm_imei"), QStringLiteral("<none>"));
        QVERIFY(gui_find::label(editionAbout.get(), ">>>ABOUT"));
        QCOMPARE(valueOf(editionAbout.get(), "gsm_imei"), QStringLiteral("861234"));

        V3ClassD classD = GlobalVariable::v3ClassDDefault();
        classD.threshold = 7;
        auto gatewayClassD = shown(device_panels::wV3ClassD(classD, bloc, PanelCopy::Gateway));
        auto editionClassD = shown(device_panels::wV3ClassD(classD, bloc, PanelCopy::Edition));
        QCOMPARE(valueOf(gatewayClassD.get(), "threshold"), QStringLiteral("<none>"));
        QCOMPARE(valueOf(editionClassD.get(), "threshold"), QStringLiteral("7"));
        // The gateway copy of the class-D panel has no refresh control at all.
        QVERIFY(!gui_find::named<QWidget>(gatewayClassD.get(), "refresh"));
    }

    void classDChannelAndButtons()
    {
        RecordingBloc bloc;
        // std::pair decays the literals to const char*, so pairs with texts of different lengths
        // share one type and can form the list. Channel 0 reads "1-3", 1 reads "2-4" and an
        // unknown 2 reads "--".
        for (const auto& [value, text] :
            { std::pair(0LL, "1-3"), std::pair(1LL, "2-4"), std::pair(2LL, "--") }) {
            V3ClassD record = GlobalVariable::v3ClassDDefault();
            record.cfgMonitorCh = value;
            auto panel = shown(device_panels::wV3ClassD(record, bloc, PanelCopy::Gateway));
            QCOMPARE(valueOf(panel.get(), "channel"), QString::fromUtf8(text));
        }
        auto panel
            = shown(device_panels::wV3ClassD(GlobalVariable::v3ClassDDefault(), bloc, PanelCopy::Gateway));
        QTest::mouseClick(gui_find::button(panel.get(), "2-4"), Qt::LeftButton);
        QTest::mouseClick(gui_find::button(panel.get(), "1-3"), Qt::LeftButton);
        // The same bloc served the panels built in the loop, so this also shows that building a
        // panel sends no channel command.
        QCOMPARE(bloc.calls, (QStringList { "classd 1", "classd 0" }));
    }

    void editionIdentityCopiesThingValues()
    {
        RecordingBloc bloc;
        V3Info record = GlobalVariable::v3infoDefault();
        record.thingKey = QStringLiteral("key-1");
        auto panel = shown(device_panels::wV3Info(record, bloc, PanelCopy::Edition));
        QTest::mouseClick(gui_find::named<QWidget>(panel.get(), "copy thingkey"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("key-1"));
        // No channel: a grey label whose copy icon copies the empty text.
        QTest::mouseClick(gui_find::named<QWidget>(panel.get(), "copy channel"), Qt::LeftButton);
        // The clipboard still held "key-1" from the click before, so an empty text proves that
        // this click replaced it.
        QCOMPARE(QApplication::clipboard()->text(), QString());
        // 0x9E is 158, so the style sheet must contain "158, 158, 158".
        QVERIFY(gui_find::label(panel.get(), "channel")
                    ->styleSheet()
                    .contains(QStringLiteral("%1, %2, %3").arg(0x9E).arg(0x9E).arg(0x9E)));
    }

    // A long value shows its start; its copy icon copies it whole.
    void longValuesShowTheirStartAndCopyWhole()
    {
        RecordingBloc bloc;
        V3Info record = GlobalVariable::v3infoDefault();
        // 100,004 characters, far more than the label shows, so copying from the label instead of
        // the record would fail the last check.
        const QString key = QStringLiteral("key-") + QStringLiteral("k").repeated(100000);
        record.thingKey = key;
        record.tarnId = QStringLiteral("id-") + QStringLiteral("ệ").repeated(100000);
        record.mqttServer = QStringLiteral("mqtt.invalid");
        auto panel = shown(device_panels::wV3Info(record, bloc, PanelCopy::Edition));
        const qsizetype bound = shown_text::kShownChars;
        // The shown text is the first `bound` characters plus one ellipsis, so it is one character
        // longer than the bound.
        QCOMPARE(
            valueOf(panel.get(), QStringLiteral("tarnid")), record.tarnId.left(bound) + QStringLiteral("…"));
        // A value within the bound gets no ellipsis.
        QCOMPARE(valueOf(panel.get(), QStringLiteral("mqtt address")), QStringLiteral("mqtt.invalid"));
        QTest::mouseClick(gui_find::named<QWidget>(panel.get(), "copy thingkey"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), key);
    }

    // The copy icons are the tool's own drawings, not a font's character: whatever font the panel
    // is given they show, and each keeps its name for screen readers.
    void copyIconsDrawInAnyFont()
    {
        RecordingBloc bloc;
        auto panel = shown(device_panels::wV3Info(GlobalVariable::v3infoDefault(), bloc, PanelCopy::Edition));
        panel->setFont(QFont(QStringLiteral("No Such Family")));
        for (const char* name : { "copy thingid", "copy thingkey", "copy channel" }) {
            auto* copy = gui_find::named<QToolButton>(panel.get(), QString::fromLatin1(name));
            QVERIFY2(copy, name);
            QVERIFY2(copy->text().isEmpty() && !copy->icon().isNull(), name);
            const QImage drawn = copy->grab().toImage();
            // Counts pixels darker than grey level 100 of 255. A blank button, or one drawn only
            // in the pale grey 158 of an empty channel's label, would count none and fail.
            int inked = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    inked += qGray(drawn.pixel(x, y)) < 100 ? 1 : 0;
            QVERIFY2(inked > 20, name);
        }
    }

    // What a device sends is shown as text, never as markup: the panels' values and the player line.
    void deviceTextIsPlain()
    {
        RecordingBloc bloc;
        V3Info record = GlobalVariable::v3infoDefault();
        record.tarnId = QStringLiteral("<b>x</b>");
        record.version = QStringLiteral("<img src=\"x\">");
        auto panel = shown(device_panels::wV3Info(record, bloc, PanelCopy::Edition));
        // Declared before the line that listens to it, so the stream is destroyed last.
        Stream<V3Player> players;
        auto line = shown(device_page::playerLine(players));
        V3Player playing;
        playing.audio = QStringLiteral("<i>a</i>");
        playing.playlist = { Playlist {} };
        players.sink(playing);
        // QTRY_VERIFY keeps the event loop turning until the text arrives, so the check holds
        // whether the stream delivers at once or later.
        QTRY_VERIFY(
            line->findChild<QLabel*>()->text().startsWith(QStringLiteral("đang phát bản tin: <i>a</i>")));
        // QLabel's default format guesses from the content and would render such tags, so each
        // label containing "<" must be set to plain text. The loop alone would pass if no label
        // matched; the player check above and the tarnid check below make sure that the tags
        // really reached both widgets.
        for (const QWidget* root : { panel.get(), line.get() })
            for (const QLabel* label : root->findChildren<QLabel*>())
                if (label->text().contains(QLatin1Char('<')))
                    QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
        QCOMPARE(valueOf(panel.get(), QStringLiteral("tarnid")), QStringLiteral("<b>x</b>"));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc include has to follow the
// class, since a Q_OBJECT class defined in a .cpp has its generated code compiled here.
QTEST_MAIN(TestV3Panels)
#include "test_v3_panels.moc"
