// The legacy encoder page's SSH session over a real sshd on 127.0.0.2 beside the fake device:
// the forced command records each command and answers the clock and the save as an encoder
// would; the labels go to the fake print service.
#include "fakes/device_shell.h"
#include "fakes/fake_print_service.h"
#include "gui/v2/older_page_bench.h"
#include "page/enc/tarn_enc.h"
#include "platform/debug_log.h"
#include "utils/device_ssh.h"
#include "widgets/buttons.h"

#include <QTest>

using namespace v3_page_test;

namespace {

const QString kClock = QStringLiteral("2026-12-15 10:00:00.123456+00:00");
const QString kSaved = QStringLiteral("enc 1234 saved\nDelete old identity: done\n");

} // namespace

class TestTarnEncSsh : public QObject {
    Q_OBJECT
    DeviceShell shell;
    PageBench<TarnENC> bench { QStringLiteral("enc") };
    std::unique_ptr<FakePrintService> printer;

    QWidget* dialog() const { return openDialog(bench.app.get()); }
    QString output() const { return sshOutput(bench.app.get()); }

    // Step 3 with the session up and the save run: the print buttons are shown.
    QWidget* saved(TarnENC* page)
    {
        tap(page, QStringLiteral("Bước 3"));
        QWidget* content = dialog();
        if (!content
            || !QTest::qWaitFor(
                [content] { return gui_find::label(content, QStringLiteral("SSH connected")); }, 10'000))
            return nullptr;
        tap(content, QStringLiteral("Lưu"));
        if (!QTest::qWaitFor(
                [content] { return gui_find::button(content, QStringLiteral("In 4 nhãn")); }, 5000))
            return nullptr;
        return content;
    }

private slots:
    void initTestCase()
    {
        if (const QString why = SshdFixture::skipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(shell.start(QStringLiteral("enc_info"), kClock, kSaved), qPrintable(shell.error()));
    }

    void init()
    {
        bench.messages.clear();
        shell.clearCommands();
        shell.aimPagesHere();
        printer = std::make_unique<FakePrintService>();
        QVERIFY(bench.start([this](AppSetting& s) {
            s.print_url = printer->url();
            s.tester = QStringLiteral("Nguyễn Văn");
            s.setCredential(Credential::SshPassword, shell.password());
        }));
        bench.device->useEncSamples();
    }

    void cleanup()
    {
        bench.app.reset();
        QTest::qWait(50);
        bench.stop();
        printer.reset();
    }

    // Step 3: the dialog of the legacy size, the clock at login, "Lưu" runs the fixed command
    // (no tester) with the outputs logged bare; "Delete" shows both print buttons and "In 4
    // nhãn" posts the legacy job twice.
    void saveFlowPrintsFourLabels()
    {
        DebugLogCapture log;
        TarnENC* page = bench.openRead();
        QVERIFY(page);
        tap(page, QStringLiteral("Bước 3"));
        QWidget* content = dialog();
        QVERIFY(content);
        QCOMPARE(content->findChild<QScrollArea*>()->size(), QSize(500, 400));
        QTRY_VERIFY(gui_find::label(content, QStringLiteral("ssh output")));
        QCOMPARE(gui_find::label(content, QStringLiteral("ssh output"))->height(), 350);
        QTRY_VERIFY(static_cast<ButtonStep*>(gui_find::button(page, QStringLiteral("Bước 3")))->isCurrent());
        QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(content, QStringLiteral("SSH connected")), 10'000);
        QTRY_COMPARE(output(), kClock + QLatin1Char('\n'));
        QVERIFY(log.contains(kClock + QLatin1Char('\n')));
        QVERIFY(!gui_find::button(content, QStringLiteral("In 2 nhãn")));
        QStringList outputs;
        QObject listening; // goes with this test, before `outputs`
        page->bloc()->streamSshCmdResponse().listen(
            &listening, [&outputs](const QString& text) { outputs << text; });
        tap(content, QStringLiteral("Lưu"));
        QTRY_COMPARE(output(), kSaved);
        QCOMPARE(outputs, QStringList({ QStringLiteral("Đang lưu ..."), kSaved }));
        QCOMPARE(shell.commands(), QStringList({ "hwclock -u", "enc_info -u enc" }));
        QVERIFY(log.contains(kSaved));
        QVERIFY(!log.anyStartsWith(QStringLiteral("sendCommandTerminalSsh: ")));
        QVERIFY(!log.anyStartsWith(QStringLiteral("123213 ")));

        QTRY_VERIFY(gui_find::button(content, QStringLiteral("In 4 nhãn")));
        QVERIFY(gui_find::button(content, QStringLiteral("In 2 nhãn")));
        tap(content, QStringLiteral("In 4 nhãn"));
        QVERIFY(printer->waitForRequests(2));
        QTRY_VERIFY(bench.messages.contains(QStringLiteral("print OK")));
        const QList<FakeHttpRequest> jobs = FakePrintService::jobsOf(printer->requests());
        QCOMPARE(jobs.size(), 2);
        QCOMPARE(jobs[0].body, jobs[1].body);
        for (const QByteArray& part :
            { QByteArray("1234"), QByteArray("246810"), QByteArray("452040000000009"),
                QByteArray("VIREL-ENC"), QByteArray("12VDC/1A"), QByteArray(":81") })
            QVERIFY2(jobs[0].body.contains(part), part.constData());
    }

    // No IMSI from the modem: the print buttons refuse and nothing is printed.
    void printNeedsTheImsi()
    {
        bench.device->setResource(
            "/gsm.json", QByteArray(FakeV3Device::sampleEncGsm()).replace("452040000000009", ""));
        TarnENC* page = bench.openRead();
        QVERIFY(page);
        QWidget* content = saved(page);
        QVERIFY(content);
        tap(content, QStringLiteral("In 2 nhãn"));
        QTRY_VERIFY(bench.messages.contains(QStringLiteral("tarnid, vcode, imsi trống")));
        QTest::qWait(200);
        QVERIFY(printer->requests().isEmpty());
    }

    // A device whose SSH cannot be reached: the legacy toast, the dialog not connected, and no
    // session left, so "Lưu" sends nothing, says the toast again and claims no save.
    void unreachable()
    {
        bench.storeSetting([this](AppSetting& s) {
            s.device_ip = QStringLiteral("http://127.0.0.1:1");
            s.setCredential(Credential::SshPassword, shell.password());
        });
        device_ssh::testing::setTarget(QString(), 1);
        TarnENC* page = bench.openPage();
        QVERIFY(page);
        QTest::qWait(300);
        tap(page, QStringLiteral("ssh"));
        QWidget* content = dialog();
        QVERIFY(content);
        QTRY_VERIFY_WITH_TIMEOUT(bench.messages.contains(QStringLiteral("SSH Exception")), 10'000);
        QVERIFY(gui_find::label(content, QStringLiteral("SSH not connect")));
        DialogOverlay::closeDialogOf(content);
        QTRY_VERIFY(!dialog());
        tap(page, QStringLiteral("Bước 3"));
        QTRY_COMPARE_WITH_TIMEOUT(bench.messages.count(QStringLiteral("SSH Exception")), 2, 10'000);
        tap(dialog(), QStringLiteral("Lưu"));
        QTRY_COMPARE(bench.messages.count(QStringLiteral("SSH Exception")), 3);
        QTest::qWait(300);
        QCOMPARE(output(), QString());
        QVERIFY(shell.commands().isEmpty());
        shell.aimPagesHere();
    }
};

QTEST_MAIN(TestTarnEncSsh)
#include "test_tarn_enc_ssh.moc"
