// The encoder v3 page's step 3 against the fake device on 127.0.0.2 and a real sshd beside it:
// the save command with the tester, then the encoder's labels at the fake print service.

#include "enc_v3_page_fixture.h"
#include "fakes/device_shell.h"
#include "fakes/fake_print_service.h"
#include "widgets/dialog_overlay.h"

#include <QFile>
#include <QTemporaryDir>

using namespace v3_page_test;
using namespace enc_v3_page_test;

// One sshd serves the whole suite, while the page's app, the fake device and the print service are
// rebuilt around each test. The sshd runs the script written in initTestCase for whatever the page
// asks; that script records the command and prints a canned answer, so the tests learn what was
// sent by reading the record through commands().
class TestEncV3Ssh : public QObject {
    Q_OBJECT
    std::unique_ptr<SshdFixture> sshd;
    QTemporaryDir shell; // the forced command and the commands it was given
    // Initialised from shell's path, so shell has to stay declared above it.
    ShellRecord record { shell.filePath(QStringLiteral("commands")) };
    EncV3Fixture f;
    std::unique_ptr<FakePrintService> printer;

    QStringList commands() const { return record.commands(*sshd); }
    QWidget* dialog() const
    {
        // Looked up again on each call, so the retrying checks see an overlay that opens late;
        // null while none is open.
        auto* overlay = f.app->findChild<DialogOverlay*>();
        return overlay ? overlay->content() : nullptr;
    }

private slots:
    void initTestCase()
    {
        // A skip raised in initTestCase skips the tests of the whole class.
        if (const QString why = SshdFixture::skipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(shell.isValid());
        // The bits for others let a session under another account enter the directory, run the
        // script and write the record beside it.
        const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
        QFile::setPermissions(shell.path(), open);
        QFile script(shell.filePath(QStringLiteral("device.sh")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // sshd puts the command the client asked for in SSH_ORIGINAL_COMMAND when a forced command
        // replaces it. "tarnp_info -u dorvik" gets the two result lines; anything else, "hwclock
        // -u" included, gets the date.
        script.write((QStringLiteral("#!/bin/sh\n") + slowShellLine() + record.scriptLines()
            + QStringLiteral("case \"$SSH_ORIGINAL_COMMAND\" in\n"
                             "  tarnp_info*) printf 'saved\\nDelete old identity: done\\n' ;;\n"
                             "  *) printf '2026-12-15 10:00:00\\n' ;;\n"
                             "esac\n"))
                         .toUtf8());
        // Closing writes out the buffered text before sshd can run the file.
        script.close();
        QFile::setPermissions(script.fileName(), open);
        sshd = std::make_unique<SshdFixture>();
        sshd->setForceCommand(script.fileName());
        QVERIFY2(startBesideDevice(*sshd), qPrintable(sshd->error()));
    }
    void cleanupTestCase() { releaseDeviceSsh(); }
    void init()
    {
        // Commands left by an earlier test would satisfy the contains() checks at once.
        record.clear(sshd.get());
        printer = std::make_unique<FakePrintService>();
        QVERIFY(f.start([this](AppSetting& s) {
            s.print_url = printer->url();
            s.setCredential(Credential::SshPassword, sshd->password());
        }));
    }
    void cleanup()
    {
        // The app goes first, which ends its SSH sessions while sshd, the device and the printer
        // are still there.
        f.app.reset();
        QTest::qWait(50); // closed sessions say goodbye to sshd
        f.stop();
        printer.reset();
    }

    // Step 3 with a card and the eSIM: the save dialog, "tarnp_info -u dorvik", then "In 4
    // nhãn" sends the encoder's job twice.
    void stepThreeSavesAndPrintsFourLabels()
    {
        EncV3Page* page = f.openPage();
        QVERIFY(page);
        QVERIFY(f.device->waitForPath("/gsm.json", 1, 6000));
        QTRY_VERIFY(page->state().stepThreeRefusal().isEmpty());
        QTRY_VERIFY(!page->state().imsi.isEmpty());
        // Lets the page settle after the last value arrived, before the tap.
        QTest::qWait(300);
        tap(page, QStringLiteral("Bước 3"));
        QVERIFY(dialog());
        QVERIFY(gui_find::label(f.app.get(), QStringLiteral("Lưu thông tin thiết bị")));
        // A real SSH login takes longer than a fake reply, hence 10 s instead of the default 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(dialog(), QStringLiteral("SSH connected")), 10'000);
        // No tap comes before this: the dialog sends the clock command by itself once connected.
        QTRY_VERIFY(commands().contains(QStringLiteral("hwclock -u")));
        tap(dialog(), QStringLiteral("Lưu"));
        QTRY_VERIFY_WITH_TIMEOUT(commands().contains(QStringLiteral("tarnp_info -u dorvik")), 10'000);
        QTRY_VERIFY(gui_find::button(dialog(), QStringLiteral("In 4 nhãn")));
        QVERIFY(gui_find::button(dialog(), QStringLiteral("In 2 nhãn")));
        tap(dialog(), QStringLiteral("In 4 nhãn"));
        QVERIFY(printer->waitForRequests(2));
        // Time for a surplus third job to arrive, which the exact count below would then catch.
        QTest::qWait(300);
        const QList<FakeHttpRequest> jobs = FakePrintService::jobsOf(printer->requests());
        QCOMPARE(jobs.size(), 2);
        // Four labels are the same two-label job sent twice, so the bodies must match byte for
        // byte.
        QCOMPARE(jobs[0].body, jobs[1].body);
        for (const QByteArray& part : { QByteArray("ENC30001"), QByteArray("123456"),
                 QByteArray("452040000000001"), QByteArray("12VDC/1A") })
            QVERIFY2(jobs[0].body.contains(part), part.constData());
    }
};

QTEST_MAIN(TestEncV3Ssh)
#include "test_enc_v3_ssh.moc"
