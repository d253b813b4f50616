// The v2 gateway page's save flow over a real sshd on 127.0.0.2 beside the fake device: the
// forced command records each command and answers the clock and the save as a device would.
#include "fakes/device_shell.h"
#include "fakes/fake_print_service.h"
#include "gui/v2/older_page_bench.h"
#include "page/v2/tarn_v2_page.h"
#include "platform/debug_log.h"
#include "utils/device_ssh.h"
#include "widgets/buttons.h"

#include <QTest>

using namespace v3_page_test;

namespace {

const QString kClock = QStringLiteral("2026-12-15 10:00:00.123456+00:00");
const QString kSaved = QStringLiteral("saved 20240001\nDelete old identity: done\n");

} // namespace

class TestV2SshDialogs : public QObject {
    Q_OBJECT
    DeviceShell shell;
    PageBench<TarnV2Page> bench { QStringLiteral("v2") };
    std::unique_ptr<FakePrintService> printer;

    QWidget* dialog() const { return openDialog(bench.app.get()); }
    QString output() const { return sshOutput(bench.app.get()); }

private slots:
    void initTestCase()
    {
        if (const QString why = SshdFixture::skipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(shell.start(QStringLiteral("tarnp_info"), kClock, kSaved), qPrintable(shell.error()));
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
        bench.device->useV2Samples();
    }

    void cleanup()
    {
        bench.app.reset();
        QTest::qWait(50);
        bench.stop();
        printer.reset();
    }

    // The clock, the save with the quoted name, "In nhãn" after "Delete": step 4 highlighted
    // and one job with the device's data.
    void saveFlowPrintsOneJob()
    {
        DebugLogCapture log;
        TarnV2Page* page = bench.openRead();
        QVERIFY(page);
        tap(page, QStringLiteral("Bước 3"));
        QWidget* content = dialog();
        QVERIFY(content);
        QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(content, QStringLiteral("SSH connected")), 10'000);
        QTRY_COMPARE(output(), kClock + QLatin1Char('\n'));
        QVERIFY(log.contains(kClock + QLatin1Char('\n'))); // the clock's output alone
        tap(content, QStringLiteral("Lưu"));
        QTRY_COMPARE(output(), kSaved);
        QCOMPARE(shell.commands(), QStringList({ "hwclock -u", "tarnp_info -u 'Nguyễn Văn'" }));
        QVERIFY(!log.anyStartsWith(QStringLiteral("sendCommandTerminalSsh: ")));

        QTRY_VERIFY(gui_find::button(content, QStringLiteral("In nhãn")));
        QVERIFY(!gui_find::button(content, QStringLiteral("In 2 nhãn")));
        tap(content, QStringLiteral("In nhãn"));
        QVERIFY(printer->waitForRequests(1));
        QTest::qWait(300);
        const QList<FakeHttpRequest> jobs = FakePrintService::jobsOf(printer->requests());
        QCOMPARE(jobs.size(), 1);
        for (const QByteArray& part : { QByteArray("20240001"), QByteArray("654321"),
                 QByteArray("452040000000001"), QByteArray("IP: 127.0.0.2:"), QByteArray("Arial") })
            QVERIFY2(jobs[0].body.contains(part), part.constData());
        // The left label names the device's host, the right one its whole address.
        const QString address = bench.device->baseUrl();
        QCOMPARE(FakePrintService::rowText(jobs[0], "func5"), QStringLiteral("IP: 127.0.0.2:81"));
        QCOMPARE(FakePrintService::rowText(jobs[0], "func16"),
            QStringLiteral("IP: ") + address + QStringLiteral(":81"));
        QVERIFY(static_cast<ButtonStep*>(gui_find::button(page, QStringLiteral("Bước 4")))->isCurrent());
    }

    // A verification code of 0 counts as missing; nothing is printed.
    void printNeedsTheCode()
    {
        DeviceInfo info = DeviceInfo::fromJson(decodeJsonObject(FakeV3Device::sampleV2Info({}, 0)));
        info.vCode = 0;
        bench.device->setResource("/index.json", encodeJson(info.toJson()));
        TarnV2Page* page = bench.openRead();
        QVERIFY(page);
        tap(page, QStringLiteral("Bước 3"));
        QWidget* content = dialog();
        QVERIFY(content);
        QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(content, QStringLiteral("SSH connected")), 10'000);
        tap(content, QStringLiteral("Lưu"));
        QTRY_VERIFY(gui_find::button(content, QStringLiteral("In nhãn")));
        tap(content, QStringLiteral("In nhãn"));
        QTRY_VERIFY(bench.messages.contains(QStringLiteral("tarnid, vcode, imsi trống")));
        QTest::qWait(200);
        QVERIFY(FakePrintService::jobsOf(printer->requests()).isEmpty());
    }

    // A device whose SSH cannot be reached: the v2 toast, and no session left, so a command
    // sends nothing and says the toast again.
    void unreachable()
    {
        bench.storeSetting([this](AppSetting& s) {
            s.device_ip = QStringLiteral("http://127.0.0.1:1");
            s.setCredential(Credential::SshPassword, shell.password());
        });
        device_ssh::testing::setTarget(QString(), 1);
        TarnV2Page* page = bench.openPage();
        QVERIFY(page);
        QTest::qWait(300);
        tap(page, QStringLiteral("ssh"));
        QTRY_VERIFY_WITH_TIMEOUT(bench.messages.contains(QStringLiteral("SSH Exception")), 10'000);
        tap(dialog(), QStringLiteral("hwclock"));
        QTRY_COMPARE(bench.messages.count(QStringLiteral("SSH Exception")), 2);
        QVERIFY(shell.commands().isEmpty());
        shell.aimPagesHere();
    }
};

QTEST_MAIN(TestV2SshDialogs)
#include "test_v2_ssh_dialogs.moc"
