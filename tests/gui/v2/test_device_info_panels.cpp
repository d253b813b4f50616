/*
 * Builds the v2 and legacy encoder device panels from fixed records and checks the rows they show,
 * the tiles they light, the calls they make and the text they copy. Nothing talks to a device:
 * each panel gets a recording bloc, and a tap on its button ends up as an entry in that bloc's
 * lists. The expected values pass through three helpers that read the widget tree, so labels are
 * found by accessible name and colours by style sheet. A bloc and any held record are declared
 * before the panels that refer to them, so they are destroyed after them.
 */
#include "entity/default_records.h"
#include "fakes/gui_find.h"
#include "fakes/test_env.h"
#include "page/v2/component/device_info.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"

#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Records what the panels ask of their bloc, in order.
class V2Bloc : public BlocV2Panels {
public:
    // One list takes method names and message texts alike, so a single comparison proves both what
    // was called and in which order.
    QStringList calls;
    // Holds copies taken at the time of the call, so a later change to the held record does not
    // alter what a test reads here.
    QList<DeviceInfo> written;
    void getDeviceAbout() override { calls << "getDeviceAbout"; }
    void getDeviceStatus() override { calls << "getDeviceStatus"; }
    void getDeviceInfo() override { calls << "getDeviceInfo"; }
    void sinkDeviceAbout(DeviceAbout record) override
    {
        // Comparing with the default record lets a test tell a reset of the panel from the arrival
        // of a real record.
        calls << (record == GlobalVariable::v2AboutDefault() ? "sinkDeviceAbout default" : "sinkDeviceAbout");
    }
    void sinkDeviceInfo(DeviceInfo record) override
    {
        calls << (record == GlobalVariable::v2InfoDefault() ? "sinkDeviceInfo default" : "sinkDeviceInfo");
    }
    // The text goes in bare, without a method name, so a test can compare calls.last() with the
    // message itself.
    void sinkMessage(QString text) override { calls << text; }
    void changeDeviceInfo(const DeviceInfo& info) override
    {
        calls << "changeDeviceInfo";
        written << info;
    }
    // The channel number is kept in the entry, which is how v2Rows proves the mapping from tile to
    // number.
    void classDCfgMonitorChannel(int channel) override { calls << QStringLiteral("classd %1").arg(channel); }
};

// The legacy encoder's counterpart of V2Bloc, with the same two lists. It has no class D call to
// record.
class EncBloc : public BlocEncPanels {
public:
    QStringList calls;
    QList<DeviceInfoEnc> written;
    void getDeviceAbout() override { calls << "getDeviceAbout"; }
    void getDeviceStatus() override { calls << "getDeviceStatus"; }
    void getDeviceInfo() override { calls << "getDeviceInfo"; }
    void sinkDeviceAbout(DeviceAboutEnc record) override
    {
        // Logged by content and not by comparison with a default, so the refresh test can spell
        // out what the pushed record reads: "--" for the system text and "--" for the WAN.
        calls << QStringLiteral("sinkDeviceAbout ") + record.systemInfo + QLatin1Char(' ')
                + record.wanInfoText();
    }
    void sinkDeviceInfo(DeviceInfoEnc record) override
    {
        calls << (record == GlobalVariable::tarnEncInfo() ? "sinkDeviceInfo default" : "sinkDeviceInfo");
    }
    void sinkMessage(QString text) override { calls << text; }
    void changeDeviceInfo(const DeviceInfoEnc& info) override
    {
        calls << "changeDeviceInfo";
        written << info;
    }
};

// Takes ownership before showing, so the panel is deleted when the caller's pointer goes out of
// scope.
std::unique_ptr<QWidget> shown(QWidget* panel)
{
    std::unique_ptr<QWidget> owner(panel);
    owner->show();
    return owner;
}

// Every row as "label=value", with " red" for a red value, in drawing order.
QStringList rowsOf(const QWidget* root)
{
    // The order of the rows comes from the object tree, not from positions on the screen, so a
    // change in the order in which a panel creates its labels changes the expected lists.
    QStringList rows;
    // The colour's name is looked for anywhere in the label's own style sheet. A red that came
    // from a palette or from a parent's sheet would not be marked.
    const QString red = palette_colors::red.name();
    for (QLabel* l : root->findChildren<QLabel*>()) {
        // Labels without an accessible name, such as headings and the legacy server names, are no
        // rows. The system text is a block of its own, which the legacy tests read by name.
        if (l->accessibleName().isEmpty() || l->accessibleName() == QLatin1String("systemInfo"))
            continue;
        rows << l->accessibleName() + QLatin1Char('=') + l->text()
                + (l->styleSheet().contains(red) ? QStringLiteral(" red") : QString());
    }
    return rows;
}

// Returns the texts of all lit tiles, so comparing the whole list also proves that no other tile
// is green.
QStringList greenTiles(const QWidget* root)
{
    QStringList green;
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->styleSheet().contains(palette_colors::css(palette_colors::green)))
            green << b->text();
    return green;
}

// A missing button fails the test but returns from this helper alone. The calling test runs on to
// its next check.
void tap(QWidget* root, const QString& text)
{
    QAbstractButton* b = gui_find::button(root, text);
    QVERIFY2(b, qPrintable(text));
    gui_find::click(b);
}

// A v2 record whose codes all have a known text: txtype 1 shows as "Mobile Data", sim 0 as "pSim",
// mobileMode 3 as "3G", and iot 0 lights "Disable".
DeviceInfo v2Info()
{
    DeviceInfo info = GlobalVariable::v2InfoDefault();
    info.tarnId = QStringLiteral("20240001");
    info.vCode = 654321;
    info.version = QStringLiteral("2.4.0");
    info.mqttServer = QStringLiteral("10.0.0.9");
    info.mqttPort = 1883;
    info.txtype = 1;
    info.sim = 0;
    info.mobileMode = 3;
    info.iot = 0;
    return info;
}

// Holds codes without a text on purpose: simMode 2 and audioSource "3" both show as "--", while
// mobileMode 7 shows as the bare number.
DeviceInfoEnc encInfo()
{
    DeviceInfoEnc info = GlobalVariable::tarnEncInfo();
    info.tarnId = QStringLiteral("E1");
    info.vCode = 7;
    info.mqttServer = QStringLiteral("m.local");
    info.mqttPort = 1883;
    info.streamingServer = QStringLiteral("s.local");
    info.mountPoint = QStringLiteral("/live");
    info.streamingPort = QStringLiteral("8000");
    info.simMode = 2;
    info.mobileMode = 7;
    info.mobileApn = QStringLiteral("apn");
    info.audioSource = QStringLiteral("3");
    info.genericCycle = 120;
    info.statusCycle = 60;
    return info;
}

} // namespace

// Each case builds its own blocs, records and panels, so none depends on a record left by another.
// Only m_home is shared, for the life of the test object.
class TestDeviceInfoPanels : public QObject {
    Q_OBJECT
    TestHome m_home;

private slots:
    void v2Rows()
    {
        V2Bloc bloc;
        DeviceAbout about = GlobalVariable::v2AboutDefault();
        about.wanInfo = QStringLiteral("10.1.2.3");
        about.fmInfo = QStringLiteral("FM ok");
        // This value must appear in no row: the "FM Module" row takes its text from fmInfo, set
        // just above.
        about.systemInfo.fm = QStringLiteral("not shown");
        about.systemInfo.sd_cid = QStringLiteral("cid");
        about.systemInfo.gsm_imsi = QStringLiteral("4520");
        about.systemInfo.ip = QStringLiteral("127.0.0.2");
        auto aboutPanel = shown(device_info::wDeviceAbout(about, bloc));
        // The comparison is of the full list, so it also fixes that an empty field keeps its row,
        // as "classd_ver=" does, and that only four of the nine values are red.
        QCOMPARE(rowsOf(aboutPanel.get()),
            QStringList({ "WAN=10.1.2.3 red", "FM Module=FM ok red", "sd_cid=cid", "classd_ver=", "gsm_imei=",
                "gsm_model=", "gsm_revision=", "gsm_imsi=4520 red", "ip=127.0.0.2 red" }));
        QVERIFY(gui_find::label(aboutPanel.get(), QStringLiteral(">>>ABOUT")));

        DeviceStatus status = GlobalVariable::v2StatusDefault();
        status.sd = QStringLiteral("total=0");
        status.streamBack = QStringLiteral("off");
        auto statusPanel = shown(device_info::wDeviceStatus(status, bloc));
        QCOMPARE(rowsOf(statusPanel.get()),
            QStringList({ "uptime=", "storage=total=0 red", "internet conn=", "server= red",
                "fm=", "streamback=off" }));

        DeviceClassD classD = GlobalVariable::v2ClassDDefault();
        classD.info = QStringLiteral("amp");
        classD.threshold = 7;
        // 5 is a channel without a text, so its row is expected to read "--".
        classD.cfgMonitorCh = 5;
        auto classDPanel = shown(device_info::wDeviceClassD(classD, bloc));
        QCOMPARE(rowsOf(classDPanel.get()),
            QStringList({ "info=amp", "threshold=7", "spk1=", "spk2=", "spk3=", "spk4=", "channel=--" }));
        // Tapped in the reverse of their numeric order: "2-4" must send 1 and then "1-3" must send
        // 0.
        tap(classDPanel.get(), QStringLiteral("2-4"));
        tap(classDPanel.get(), QStringLiteral("1-3"));

        // The empty last argument gives the panel no access to a held record. Tests that pass it
        // only read the panel or tap its refresh icon.
        auto infoPanel = shown(device_info::wDeviceInfo(v2Info(), bloc, {}));
        const QStringList rows = rowsOf(infoPanel.get());
        QCOMPARE(rows.mid(0, 3),
            QStringList({ "TARN ID=20240001 red", "Verify Code=654321", "Firmware Version=2.4.0 red" }));
        // The local time is not a fixed value, so only its label and colour are checked, and the
        // comparisons on either side leave out index 3.
        QVERIFY(
            rows[3].startsWith(QStringLiteral("Local time=")) && rows[3].endsWith(QStringLiteral(" red")));
        QCOMPARE(rows.mid(4),
            QStringList({ "MQTT address=10.0.0.9", "MQTT port=1883", "Network Type=Mobile Data red",
                "SIM selection=pSim red", "Mobile mode=3G" }));
        // These two entries are all there is, which also proves that building and showing the four
        // panels asks nothing of the bloc.
        QCOMPARE(bloc.calls, QStringList({ "classd 1", "classd 0" }));
    }

    // The refresh icons: about and identity push their default right after the read starts.
    void refreshes()
    {
        V2Bloc bloc;
        auto about = shown(device_info::wDeviceAbout(GlobalVariable::v2AboutDefault(), bloc));
        auto status = shown(device_info::wDeviceStatus(GlobalVariable::v2StatusDefault(), bloc));
        auto info = shown(device_info::wDeviceInfo(v2Info(), bloc, {}));
        auto classD = shown(device_info::wDeviceClassD(GlobalVariable::v2ClassDDefault(), bloc));
        for (QWidget* panel : { about.get(), status.get(), info.get() })
            tap(panel, QStringLiteral("refresh"));
        // The class D panel has no refresh icon, which is why the loop above leaves it out.
        QVERIFY(!gui_find::button(classD.get(), QStringLiteral("refresh")));
        // Three taps give five entries. The status panel adds its read alone, with no default
        // pushed after it.
        QCOMPARE(bloc.calls,
            QStringList({ "getDeviceAbout", "sinkDeviceAbout default", "getDeviceStatus", "getDeviceInfo",
                "sinkDeviceInfo default" }));

        EncBloc enc;
        auto encAbout = shown(device_info::wDeviceAbout(DeviceAboutEnc {}, enc));
        auto encStatus = shown(device_info::wDeviceStatus(GlobalVariable::tarnEncStatus(), enc));
        auto encIdentity = shown(device_info::wDeviceInfo(encInfo(), enc, {}));
        for (QWidget* panel : { encAbout.get(), encStatus.get(), encIdentity.get() })
            tap(panel, QStringLiteral("refresh"));
        QCOMPARE(enc.calls,
            QStringList({ "getDeviceAbout", "sinkDeviceAbout -- --", "getDeviceStatus", "getDeviceInfo",
                "sinkDeviceInfo default" }));
    }

    // The streamed values must have exactly the column's type, hence the qint64 casts: a plain int
    // would not match the column.
    void ioctTiles_data()
    {
        QTest::addColumn<qint64>("iot");
        QTest::addColumn<QStringList>("green");
        // -1 is the default record's own value, and it lights no tile, not even "Disable".
        QTest::newRow("default") << qint64(-1) << QStringList();
        QTest::newRow("disabled") << qint64(0) << QStringList { "Disable" };
        QTest::newRow("23017") << qint64(1) << QStringList { "23017" };
        QTest::newRow("9535") << qint64(2) << QStringList { "9535" };
    }

    void ioctTiles()
    {
        QFETCH(qint64, iot);
        QFETCH(QStringList, green);
        V2Bloc bloc;
        DeviceInfo info = v2Info();
        info.iot = iot;
        auto panel = shown(device_info::wDeviceInfo(info, bloc, {}));
        QCOMPARE(greenTiles(panel.get()), green);
    }

    // A tile sets the held record's value and writes it whole; with none held it only says so,
    // and the default record stays as it was.
    void tilesWriteTheHeldRecord()
    {
        V2Bloc bloc;
        DeviceInfo held = v2Info();
        // The panel is drawn from the record, but a tile reaches it through the lambda. The tap
        // therefore changes this local object, and the test can see the change in held.
        auto panel = shown(device_info::wDeviceInfo(held, bloc, [&held] { return &held; }));
        // The tap sets held.iot from 0 to 1 and then hands the whole record to changeDeviceInfo.
        // The unchanged tarnId below shows that the other fields travel with it.
        tap(panel.get(), QStringLiteral("23017"));
        QCOMPARE(bloc.written.size(), 1);
        QCOMPARE(bloc.written[0].iot, 1);
        QCOMPARE(bloc.written[0].tarnId, QStringLiteral("20240001"));
        QCOMPARE(held.iot, 1);
        QCOMPARE(greenTiles(panel.get()), QStringList { "Disable" }); // until the next record

        // A null pointer from the lambda stands for "no record held yet", while the panel itself
        // is drawn from the default record.
        auto placeholder = shown(device_info::wDeviceInfo(
            GlobalVariable::v2InfoDefault(), bloc, [] { return static_cast<DeviceInfo*>(nullptr); }));
        tap(placeholder.get(), QStringLiteral("9535"));
        // Still the one write from the first panel: without a held record the tap only adds a
        // message to calls.
        QCOMPARE(bloc.written.size(), 1);
        QCOMPARE(bloc.calls.last(), QStringLiteral("chưa lấy được thông tin"));
        // "9535" stands for 2, so a tap that wrote into the shared default would show up here.
        QCOMPARE(GlobalVariable::v2InfoDefault().iot, -1);

        EncBloc enc;
        DeviceInfoEnc encHeld = encInfo();
        auto encPanel = shown(device_info::wDeviceInfo(encHeld, enc, [&encHeld] { return &encHeld; }));
        tap(encPanel.get(), QStringLiteral("Micro"));
        QCOMPARE(enc.written.size(), 1);
        // The legacy record keeps its audio source as a string: "Micro" turns the held "3" into
        // "2".
        QCOMPARE(enc.written[0].audioSource, QStringLiteral("2"));
        auto encNone = shown(device_info::wDeviceInfo(
            GlobalVariable::tarnEncInfo(), enc, [] { return static_cast<DeviceInfoEnc*>(nullptr); }));
        tap(encNone.get(), QStringLiteral("Line In"));
        QCOMPARE(enc.written.size(), 1);
        QCOMPARE(enc.calls.last(), QStringLiteral("chưa lấy được thông tin"));
    }

    void legacyRows()
    {
        EncBloc bloc;
        DeviceAboutEnc about;
        about.systemInfo = QStringLiteral("os 1\nhw 2\nfm 3");
        about.wanInfo = "1.2.3.4";
        auto aboutPanel = shown(device_info::wDeviceAbout(about, bloc));
        // Line breaks in the system text are shown as " | ", which puts the three lines on one.
        QCOMPARE(gui_find::named<QLabel>(aboutPanel.get(), QStringLiteral("systemInfo"))->text(),
            QStringLiteral("os 1 | hw 2 | fm 3"));
        QCOMPARE(rowsOf(aboutPanel.get()), QStringList { "WAN=1.2.3.4 red" });

        DeviceStatusEnc status = GlobalVariable::tarnEncStatus();
        status.sd = QStringLiteral("ok");
        auto statusPanel = shown(device_info::wDeviceStatus(status, bloc));
        // One row fewer than the v2 status panel, which has six: the legacy one has no
        // "streamback".
        QCOMPARE(rowsOf(statusPanel.get()).size(), 5);
        QVERIFY(!rowsOf(statusPanel.get()).join(QLatin1Char(',')).contains(QStringLiteral("streamback")));

        auto infoPanel = shown(device_info::wDeviceInfo(encInfo(), bloc, {}));
        QStringList rows = rowsOf(infoPanel.get());
        // The clock's row has to go before the exact comparison, since its text differs from run
        // to run.
        rows.removeAt(3); // the local time
        // "MQTT address" and "Streaming Server" are expected empty although the record has both
        // names. The names are looked for separately below.
        QCOMPARE(rows,
            QStringList({ "TARN ID=E1 red", "Verify Code=7", "Firmware Version= red",
                "MQTT address=", "MQTT port=1883", "Streaming Server=", "Mount point=/live",
                "Streaming Server Port=8000", "SIM selection=-- red", "Mobile mode=7", "Mobile APN=apn",
                "Audio soure=--", "Auto update GENERIC cycle=120", "Auto update STATUS cycle=60" }));
        QVERIFY(greenTiles(infoPanel.get()).isEmpty());
        // The server names stand in rows of their own, without a label.
        for (const QString& value : { QStringLiteral("m.local"), QStringLiteral("s.local") })
            QVERIFY(gui_find::label(infoPanel.get(), value));
    }

    // The legacy encoder's long values: the about panel's wrapped system text and a server row
    // show their start; a tile writes the held record with them whole.
    void legacyLongValuesShowTheirStart()
    {
        const qsizetype bound = shown_text::kShownChars;
        EncBloc bloc;
        DeviceAboutEnc about;
        // Ten characters repeated 20,000 times make 200,000, and 280,000 once each line break has
        // become three characters. The expected text is cut after that replacement, so the bound
        // counts characters as shown.
        about.systemInfo = QStringLiteral("os 1\nhw 2\n").repeated(20000);
        auto aboutPanel = shown(device_info::wDeviceAbout(about, bloc));
        QCOMPARE(gui_find::named<QLabel>(aboutPanel.get(), QStringLiteral("systemInfo"))->text(),
            QString(about.systemInfo).replace(QLatin1Char('\n'), QStringLiteral(" | ")).left(bound)
                + QStringLiteral("…"));

        DeviceInfoEnc held = encInfo();
        held.streamingServer = QStringLiteral("s-") + QStringLiteral("s").repeated(100000);
        auto panel = shown(device_info::wDeviceInfo(held, bloc, [&held] { return &held; }));
        QVERIFY(gui_find::label(panel.get(), held.streamingServer.left(bound) + QStringLiteral("…")));
        // The tile changes only the audio source, yet the write carries the complete record. Had
        // the server name been taken from the shortened row, its end would be lost on the device.
        tap(panel.get(), QStringLiteral("Micro"));
        QCOMPARE(bloc.written.size(), 1);
        QCOMPARE(bloc.written[0].streamingServer, held.streamingServer);
    }

    // A value selected and copied: a selection that reaches past what the row shows (its "…"
    // included) copies the value whole, by Ctrl+C or the row's menu; one within the shown
    // characters copies just them; a value shown whole copies as it is.
    void selectionCopiesTheValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("start"); // -1: Ctrl+A
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<QString>("copied");
        // A longer value shows `bound` characters and then "…", so the "…" stands at index `bound`
        // and the shown text is bound + 1 long.
        const qsizetype bound = shown_text::kShownChars;
        // Running numbers make a shifted copy visible, which a repeated letter would not. The 20
        // characters from index 10, for example, are "5.6.7.8.9.10.11.12.1".
        QString long40k;
        for (int i = 0; long40k.size() < 40000; ++i)
            long40k += QString::number(i) + QLatin1Char('.');
        long40k.truncate(40000);
        const QString mib = QStringLiteral("v").repeated(1 << 20);
        // 40,000 characters with "\r\n" breaks, which must come back from the clipboard unchanged.
        const QString breaks = QStringLiteral("ab\r\n").repeated(10000);
        // The emoji takes two UTF-16 units, at indexes bound - 1 and bound, so a plain cut at the
        // bound would split it. The copy must still hold both halves and the "y" after them.
        const QString emoji
            = QStringLiteral("x").repeated(bound - 1) + QStringLiteral("😀") + QStringLiteral("y");
        const QString short4k = long40k.left(4000);
        QTest::newRow("40,000, all, Ctrl+C") << long40k << -1 << 0 << false << long40k;
        QTest::newRow("1 MiB, all, Ctrl+C") << mib << -1 << 0 << false << mib;
        QTest::newRow("40,000, all, menu") << long40k << -1 << 0 << true << long40k;
        // The length runs from 100 up to and including the "…", so although the selection starts
        // inside the text, the whole value is expected and not its tail.
        QTest::newRow("40,000, from 100 to the …")
            << long40k << 100 << int(bound + 1 - 100) << false << long40k;
        QTest::newRow("40,000, the … alone, menu") << long40k << int(bound) << 1 << true << long40k;
        // One character less than the full display: the selection stops just before the "…", so
        // only the shown characters are copied.
        QTest::newRow("40,000, every shown character but the …")
            << long40k << 0 << int(bound) << false << long40k.left(bound);
        QTest::newRow("40,000, inside") << long40k << 10 << 20 << false << long40k.mid(10, 20);
        QTest::newRow("40,000, inside, menu") << long40k << 10 << 20 << true << long40k.mid(10, 20);
        QTest::newRow("line breaks, all") << breaks << -1 << 0 << false << breaks;
        QTest::newRow("emoji at the bound, all") << emoji << -1 << 0 << false << emoji;
        QTest::newRow("4,000, all") << short4k << -1 << 0 << false << short4k;
        QTest::newRow("4,000, inside, menu") << short4k << 10 << 20 << true << short4k.mid(10, 20);
    }
    // Runs once per data row: put the value into the firmware row, select, copy by key or menu,
    // then read the clipboard.
    void selectionCopiesTheValue()
    {
        QFETCH(QString, value);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(bool, menu);
        QFETCH(QString, copied);
        V2Bloc bloc;
        DeviceInfo info = v2Info();
        info.version = value;
        auto panel = shown(device_info::wDeviceInfo(info, bloc, {}));
        auto* row = gui_find::named<PlainLabel>(panel.get(), QStringLiteral("Firmware Version"));
        QVERIFY(row);
        // Several data rows copy the same value, so without this reset a copy that did nothing
        // could pass on the text left by the row before.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // A negative start selects with the keyboard, as a user would; otherwise the exact range
        // is set directly.
        if (start < 0)
            QTest::keyClick(row, Qt::Key_A, Qt::ControlModifier);
        else
            row->setSelection(start, length);
        QVERIFY(row->hasSelectedText());
        if (menu) {
            const QPoint at(2, 2);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, row->mapToGlobal(at));
            // The event is delivered before sendEvent returns, so the menu has to be open, and not
            // waiting in a loop of its own, when the next line looks for it.
            QApplication::sendEvent(row, &event);
            auto* shownMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(shownMenu);
            QAction* copy = nullptr;
            // The "&" marks the keyboard mnemonic and belongs to the text. Comparing only the
            // start allows for a shortcut written after the word.
            for (QAction* action : shownMenu->actions())
                if (action->text().startsWith(QStringLiteral("&Copy")))
                    copy = action;
            // Triggering a disabled action has no effect, so this check reports that case before
            // the clipboard comparison would.
            QVERIFY(copy && copy->isEnabled());
            copy->trigger();
            // Closed so that the next data row finds its own menu as the active popup.
            shownMenu->close();
        } else {
            QTest::keyClick(row, Qt::Key_C, Qt::ControlModifier);
        }
        // The sizes come first because a failure then prints two numbers instead of values of up
        // to a million characters.
        QCOMPARE(QApplication::clipboard()->text().size(), copied.size());
        QCOMPARE(QApplication::clipboard()->text(), copied);
    }

    void legacyTexts_data()
    {
        QTest::addColumn<QString>("audioSource");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("green");
        QTest::newRow("line in") << QStringLiteral("0") << QStringLiteral("Line In")
                                 << QStringList { "Line In" };
        // The row and the tile differ in case: "FM receiver" in the text, "FM Receiver" on the
        // button.
        QTest::newRow("fm") << QStringLiteral("1") << QStringLiteral("FM receiver")
                            << QStringList { "FM Receiver" };
        QTest::newRow("micro") << QStringLiteral("2") << QStringLiteral("Micro") << QStringList { "Micro" };
        // A source without a tile shows "--" and leaves all tiles unlit.
        QTest::newRow("other") << QStringLiteral("3") << QStringLiteral("--") << QStringList();
    }

    void legacyTexts()
    {
        QFETCH(QString, audioSource);
        QFETCH(QString, text);
        QFETCH(QStringList, green);
        EncBloc bloc;
        DeviceInfoEnc info = encInfo();
        info.audioSource = audioSource;
        auto panel = shown(device_info::wDeviceInfo(info, bloc, {}));
        QCOMPARE(device_info::encAudioSourceText(audioSource), text);
        QCOMPARE(greenTiles(panel.get()), green);
        // The two SIM modes that have a text. legacyRows covers one that has none, with simMode 2.
        QCOMPARE(device_info::encSimText(0), QStringLiteral("nanoSim"));
        QCOMPARE(device_info::encSimText(1), QStringLiteral("eSim(Quilla profile)"));
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDeviceInfoPanels)
#include "test_device_info_panels.moc"
