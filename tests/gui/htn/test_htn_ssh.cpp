// The edition pages' step 3 against the fake device on 127.0.0.2 and a real sshd beside it whose
// shell records each command and whether it had a terminal: the edition's save command with its
// password, then the edition's labels at the fake print service; step 4 forgets the device.

#include "htn_page_fixture.h"

#include "fakes/device_shell.h"

using namespace htn_page_test;

namespace {

const QByteArray kSaved = "saved V3TEST0001\r\nDelete old identity: done\r\n";

} // namespace

class TestHtnSsh : public QObject {
    Q_OBJECT
    std::unique_ptr<SshdFixture> sshd;
    HtnFixture f;

    QWidget* dialog() const { return openDialog(f.app.get()); }
    bool ran(const QString& command) const
    {
        for (const SshdFixture::ShellCall& call : sshd->shellCalls())
            if (call.command == command)
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        if (const QString why = SshdFixture::skipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        startup::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        sshd = std::make_unique<SshdFixture>();
        QVERIFY(sshd->useRecordingShell());
        QVERIFY2(startBesideDevice(*sshd), qPrintable(sshd->error()));
    }
    void cleanupTestCase() { releaseDeviceSsh(); }
    void init()
    {
        sshd->resetShell();
        sshd->setShellAnswer(QStringLiteral("tarnp_info -u "), kSaved);
        sshd->setShellAnswer(QStringLiteral("docker exec -it openwrt tarnp_info -u "), kSaved);
        sshd->setShellAnswer(QStringLiteral("hwclock"), "2026-12-15 10:00:00\n");
    }
    void cleanup()
    {
        f.app.reset();
        QTest::qWait(50); // closed sessions say goodbye to sshd
        f.stopCheckingSecrets();
    }

    // Step 3: the save dialog checks the clock, "Lưu" runs the edition's save command (Sarn's
    // inside its container, on a terminal, with the Sarn password), an output with "Delete" shows
    // the print tiles, and "In 2 nhãn" sends the edition's label job. After step 4 the device is
    // forgotten and "In 2 nhãn" refuses.
    void stepThreeSavesAndPrintsTheEditionsLabels_data() { editionRows(); }
    void stepThreeSavesAndPrintsTheEditionsLabels()
    {
        QFETCH(HtnEdition, edition);
        const bool sarn = edition == HtnEdition::Sarn;
        // Only the edition's own password opens the session.
        const QString other = QStringLiteral("not-this-password");
        QVERIFY(f.start(edition, [&](AppSetting& s) {
            s.setCredential(Credential::SshPassword, sarn ? other : sshd->password());
            s.setCredential(Credential::SarnSshPassword, sarn ? sshd->password() : other);
        }));
        f.secrets << sshd->password() << other;
        V3FamilyPageBody* page = f.openPage(edition);
        QVERIFY(page);
        QVERIFY(f.device->waitForPath("/gsm.json", 1, 6000));
        QTRY_VERIFY(page->state().stepThreeRefusal().isEmpty());
        QTRY_VERIFY(!page->state().imsi.isEmpty());
        QTest::qWait(300);

        tap(page, QStringLiteral("Bước 3"));
        QVERIFY(dialog());
        QVERIFY(gui_find::label(f.app.get(), QStringLiteral("Lưu thông tin thiết bị")));
        QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(dialog(), QStringLiteral("SSH connected")), 10'000);
        QTRY_VERIFY(ran(QStringLiteral("hwclock -u")));
        QVERIFY(!gui_find::button(dialog(), QStringLiteral("In 2 nhãn")));
        tap(dialog(), QStringLiteral("Lưu"));
        const QString command = sarn ? QStringLiteral("docker exec -it openwrt tarnp_info -u dorvik")
                                     : QStringLiteral("tarnp_info -u dorvik");
        QTRY_VERIFY_WITH_TIMEOUT(ran(command), 10'000);
        for (const SshdFixture::ShellCall& call : sshd->shellCalls())
            if (call.command == command)
                QCOMPARE(call.terminal, sarn);
        QTRY_VERIFY(gui_find::button(dialog(), QStringLiteral("In 2 nhãn")));
        QVERIFY(gui_find::button(dialog(), QStringLiteral("In 4 nhãn")));
        QVERIFY(!sshOutput(f.app.get()).contains(QStringLiteral("not a TTY")));
        QCOMPARE(f.log->contains(QStringLiteral("initTerminalSSH")), sarn);
        QCOMPARE(f.log->anyStartsWith(QStringLiteral("123213 ")), !sarn);

        tap(dialog(), QStringLiteral("In 2 nhãn"));
        QVERIFY(f.printer->waitForRequests(1));
        QTest::qWait(300);
        const QList<FakeHttpRequest> jobs = FakePrintService::jobsOf(f.printer->requests());
        QCOMPARE(jobs.size(), 1);
        const QByteArray job = jobs.first().body;
        for (const QByteArray& part :
            { QByteArray("V3TEST0001"), QByteArray("123456"), QByteArray("452040000000001") })
            QVERIFY2(job.contains(part), part.constData());
        // The edition's label family: the input rating, the address as given or after "IP: ", the
        // short or long login.
        QCOMPARE(job.contains("Input: 12VDC/1A"), sarn);
        QCOMPARE(job.contains("Input: 220VAC/50Hz"), !sarn);
        QVERIFY(job.contains(f.device->baseUrl().toUtf8()));
        QCOMPARE(job.contains("IP: " + f.device->baseUrl().toUtf8()), edition == HtnEdition::Brask);
        QCOMPARE(job.contains("Pass: pw-device"), edition != HtnEdition::Brask);

        // Step 4 forgets the device: the labels are refused and nothing more is printed.
        tap(page, QStringLiteral("Bước 4"));
        QTRY_COMPARE(page->state().tarnId, QString());
        tap(dialog(), QStringLiteral("In 2 nhãn"));
        QTRY_COMPARE(f.lastMessage(), QStringLiteral("tarnid, vcode, imsi trống"));
        QTest::qWait(300);
        QCOMPARE(FakePrintService::jobsOf(f.printer->requests()).size(), 1);
    }
};

QTEST_MAIN(TestHtnSsh)
#include "test_htn_ssh.moc"
