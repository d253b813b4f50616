// The v2 gateway page's save flow over a real sshd on 127.0.0.2 beside the fake device: the
// forced command records each command and answers the clock and the save as a device would.
#include "fakes/fake_print_service.h"
#include "fakes/sshd_fixture.h"
#include "gui/v3/tarn_v3_page_fixture.h"
#include "page/v2/tarn_v2_page.h"
#include "platform/debug_log.h"
#include "platform/ssh_client.h"
#include "utils/device_ssh.h"
#include "widgets/buttons.h"
#include "widgets/dialog_overlay.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace v3_page_test;

namespace {

const QString kClock = QStringLiteral("2026-12-15 10:00:00.123456+00:00");
const QString kSaved = QStringLiteral("saved 20240001\nDelete old identity: done\n");

void writeFile(const QString& path, const QString& text, QFileDevice::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();
    QFile::setPermissions(path, permissions);
}

} // namespace

class TestV2SshDialogs : public QObject {
    Q_OBJECT
    std::unique_ptr<SshdFixture> sshd;
    QTemporaryDir shell;
    Fixture bench;
    std::unique_ptr<FakePrintService> printer;
    QStringList messages;
    QObject context;

    QStringList commands() const
    {
        QFile file(shell.path() + QStringLiteral("/commands"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QWidget* dialog() const
    {
        auto* overlay = bench.app->findChild<DialogOverlay*>();
        return overlay ? overlay->content() : nullptr;
    }

    QString output() const
    {
        QWidget* content = dialog();
        QLabel* box = content ? gui_find::label(content, QStringLiteral("ssh output")) : nullptr;
        return box ? box->text() : QStringLiteral("<no output box>");
    }

    // Opened with the first reads in: a card with room, the eSIM selected, the IMSI known.
    TarnV2Page* openRead()
    {
        TarnV2Page* page = bench.open<TarnV2Page>(QStringLiteral("v2"));
        if (!page)
            return nullptr;
        page->bloc()->streamMessage().listen(&context, [this](const QString& text) { messages << text; });
        if (!bench.device->waitForPath("/gsm.json", 1, 6000)
            || !QTest::qWaitFor([page] { return page->heldInfo().has_value(); }, 5000))
            return nullptr;
        QTest::qWait(300);
        return page;
    }

private slots:
    void initTestCase()
    {
        if (const QString why = SshdFixture::skipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(shell.isValid());
        const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QFile::setPermissions(shell.path(), open);
        const QString script = shell.filePath(QStringLiteral("device.sh"));
        writeFile(script,
            QStringLiteral("#!/bin/sh\n"
                           "printf '%s\\n' \"$SSH_ORIGINAL_COMMAND\" >> %1/commands\n"
                           "case \"$SSH_ORIGINAL_COMMAND\" in\n"
                           "  'hwclock -u') printf '%s\\n' '%2' ;;\n"
                           "  tarnp_info*) printf '%s' '%3' ;;\n"
                           "esac\n")
                .arg(shell.path(), kClock, kSaved),
            open);
        sshd = std::make_unique<SshdFixture>();
        sshd->setListenAddress(QStringLiteral("127.0.0.2"));
        sshd->setPreferredPort(22);
        sshd->setForceCommand(script);
        QVERIFY2(sshd->start(), qPrintable(sshd->error()));
        SshClient::setUserNameForTests(sshd->user());
        if (sshd->port() != device_ssh::kPort)
            device_ssh::testing::setTarget(QString(), sshd->port());
    }

    void cleanupTestCase()
    {
        device_ssh::testing::setTarget(QString(), 0);
        SshClient::setUserNameForTests(QString());
    }

    void init()
    {
        messages.clear();
        writeFile(shell.filePath(QStringLiteral("commands")), QString(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                | QFileDevice::WriteOther);
        printer = std::make_unique<FakePrintService>();
        QVERIFY(bench.start([this](AppSetting& s) {
            s.print_url = printer->url();
            s.tester = QStringLiteral("Nguyễn Văn");
            s.setCredential(Credential::SshPassword, sshd->password());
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
        TarnV2Page* page = openRead();
        QVERIFY(page);
        tap(page, QStringLiteral("Bước 3"));
        QWidget* content = dialog();
        QVERIFY(content);
        QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(content, QStringLiteral("SSH connected")), 10'000);
        QTRY_COMPARE(output(), kClock + QLatin1Char('\n'));
        QVERIFY(log.contains(kClock + QLatin1Char('\n'))); // the clock's output alone
        tap(content, QStringLiteral("Lưu"));
        QTRY_COMPARE(output(), kSaved);
        QCOMPARE(commands(), QStringList({ "hwclock -u", "tarnp_info -u 'Nguyễn Văn'" }));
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
        QVERIFY(static_cast<ButtonStep*>(gui_find::button(page, QStringLiteral("Bước 4")))->isCurrent());
    }

    // A verification code of 0 counts as missing; nothing is printed.
    void printNeedsTheCode()
    {
        DeviceInfo info = DeviceInfo::fromJson(decodeJsonObject(FakeV3Device::sampleV2Info({}, 0)));
        info.vCode = 0;
        bench.device->setResource("/index.json", encodeJson(info.toJson()));
        TarnV2Page* page = openRead();
        QVERIFY(page);
        tap(page, QStringLiteral("Bước 3"));
        QWidget* content = dialog();
        QVERIFY(content);
        QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(content, QStringLiteral("SSH connected")), 10'000);
        tap(content, QStringLiteral("Lưu"));
        QTRY_VERIFY(gui_find::button(content, QStringLiteral("In nhãn")));
        tap(content, QStringLiteral("In nhãn"));
        QTRY_VERIFY(messages.contains(QStringLiteral("tarnid, vcode, imsi trống")));
        QTest::qWait(200);
        QVERIFY(FakePrintService::jobsOf(printer->requests()).isEmpty());
    }

    // A device whose SSH cannot be reached: the v2 toast.
    void unreachable()
    {
        bench.storeSetting([this](AppSetting& s) {
            s.device_ip = QStringLiteral("http://127.0.0.1:1");
            s.setCredential(Credential::SshPassword, sshd->password());
        });
        device_ssh::testing::setTarget(QString(), 1);
        TarnV2Page* page = bench.open<TarnV2Page>(QStringLiteral("v2"));
        QVERIFY(page);
        page->bloc()->streamMessage().listen(&context, [this](const QString& text) { messages << text; });
        QTest::qWait(300);
        tap(page, QStringLiteral("ssh"));
        QTRY_VERIFY_WITH_TIMEOUT(messages.contains(QStringLiteral("SSH Exception")), 10'000);
        device_ssh::testing::setTarget(QString(), sshd->port() != device_ssh::kPort ? sshd->port() : 0);
    }
};

QTEST_MAIN(TestV2SshDialogs)
#include "test_v2_ssh_dialogs.moc"
