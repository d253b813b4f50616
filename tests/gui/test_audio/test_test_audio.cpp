// The audio test page against a real sshd on loopback whose logins run a fake device shell that
// logs every line it receives with its arrival time.
//
// With TARN_SLOW_DEVICE_SHELL set, the shell logs a page's last lines ("service cron start ",
// "exit") 0.6 s late: a case that read what an earlier case's page sent while leaving fails then.

#include "entity/app_setting.h"
#include "fakes/gui_find.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "gui/xterm/xterm_test_support.h"
#include "page/test_audio/test_audio.h"
#include "platform/ssh_client.h"
#include "platform/store.h"
#include "widgets/toast.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <cstdio>

using namespace xterm_test;

namespace {

struct Received {
    qint64 ns;
    QString line;
};

const QString kPlay = QStringLiteral("phát\nâm thanh");
const QString kStop = QStringLiteral("dừng\nphát");
const QString kWatch = QStringLiteral("theo dõi\ntrạng thái loa");
const QString kStopWatch = QStringLiteral("dừng theo dõi\ntrạng thái loa");
const QString kDigest = QStringLiteral("0123456789abcdef").repeated(4);

} // namespace

class TestTestAudio : public QObject {
    Q_OBJECT

    std::unique_ptr<SshdFixture> m_sshd;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<QTemporaryDir> m_shared;
    // Each case has a directory of its own for its shells' log; a shell reads, as it starts,
    // which one is the current case's.
    QString m_caseDir;
    int m_cases = 0;
    int m_shellsBeforeCase = 0;

    QString currentCaseFile() const { return m_shared->path() + QStringLiteral("/current_case"); }
    QString logPath() const { return m_caseDir + QStringLiteral("/stdin.log"); }

    // The shells sshd has started, and those that have noted themselves in this case's directory.
    int startedShells() const { return int(m_sshd->log().count(QStringLiteral("Starting session: "))); }
    int shellsOfThisCase() const
    {
        QFile file(m_caseDir + QStringLiteral("/sessions"));
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }

    // Names the directory that the shells starting from now on log to; replaced whole, so no
    // shell ever reads it half written.
    bool makeCurrent(const QString& dir) const
    {
        const QString next = currentCaseFile() + QStringLiteral(".next");
        QFile file(next);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(dir.toUtf8()) != dir.size())
            return false;
        file.close();
        return file.setPermissions(QFileDevice::Permissions(0x6644))
            && std::rename(
                   QFile::encodeName(next).constData(), QFile::encodeName(currentCaseFile()).constData())
            == 0;
    }

    QList<Received> received() const
    {
        QList<Received> out;
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const qsizetype bar = raw.indexOf('|');
            if (bar > 0)
                out.append({ raw.left(bar).toLongLong(), QString::fromUtf8(raw.mid(bar + 1)) });
        }
        return out;
    }

    QStringList lines(bool withKills = true) const
    {
        QStringList out;
        for (const Received& r : received()) {
            if (withKills || !r.line.startsWith(QStringLiteral("kill")))
                out << r.line;
        }
        return out;
    }

    bool receivedLine(const QString& line, int timeoutMs = 10'000) const
    {
        return QTest::qWaitFor([&] { return lines().contains(line); }, timeoutMs);
    }

    void configure(const QString& digest)
    {
        QSettings ini(qEnvironmentVariable("TARN_CONFIG"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("servers/admin_base_url"), QStringLiteral("https://127.0.0.1:8443/"));
        ini.setValue(
            QStringLiteral("audio_test/stream_url"), QStringLiteral("http://127.0.0.1:8000/radio?x=1&y=2"));
        ini.setValue(QStringLiteral("audio_test/classd_sha256"), digest);
    }

    std::unique_ptr<TestAudio> openPage()
    {
        auto page = std::make_unique<TestAudio>(QStringLiteral("127.0.0.1"));
        page->resize(1100, 600);
        page->show();
        (void)QTest::qWaitForWindowExposed(page.get());
        return page;
    }

    qint64 m_pressedAtMs = 0;

    void press(TestAudio& page, const QString& label)
    {
        m_pressedAtMs = QDateTime::currentMSecsSinceEpoch();
        QAbstractButton* button = gui_find::button(&page, label);
        QVERIFY2(button, qPrintable(label));
        gui_find::click(button);
    }

    // Waits until `ms` have passed since the last press.
    void waitPastPress(int ms) const
    {
        QTest::qWait(int(std::max<qint64>(0, m_pressedAtMs + ms - QDateTime::currentMSecsSinceEpoch())));
    }

    // Whether the page's toast says that nothing was sent for want of an open shell.
    static bool saysNoShell(TestAudio& page)
    {
        const Toast* toast = Toast::current(&page);
        return toast && toast->text() == test_audio::noShellText;
    }

    // Milliseconds from the last press to the arrival of `line` (the first one so named). The
    // checks expect a line never early, and late only by what a loaded machine adds (the device
    // shell stamps each line with a fresh process).
    qint64 offsetOf(const QString& line) const
    {
        for (const Received& r : received()) {
            if (r.line == line)
                return r.ns / 1'000'000 - m_pressedAtMs;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        if (const QString why = SshdFixture::skipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        m_shared = sharedDirectory();
        const QString script = m_shared->path() + QStringLiteral("/device_shell.sh");
        QVERIFY(QFile::copy(QStringLiteral(TARN_TEST_DATA_DIR "/xterm/device_shell.sh"), script));
        QFile::setPermissions(script, QFileDevice::Permissions(0x7755));
        m_sshd = std::make_unique<SshdFixture>();
        const bool slow = !qEnvironmentVariableIsEmpty("TARN_SLOW_DEVICE_SHELL");
        m_sshd->setForceCommand(
            QStringLiteral("/bin/sh %1 %2%3")
                .arg(script, currentCaseFile(), slow ? QStringLiteral(" slow") : QString()));
        QVERIFY2(m_sshd->start(), qPrintable(m_sshd->error()));
        SshClient::setUserNameForTests(m_sshd->user());
        TerminalSession::setTargetForTests(QStringLiteral("127.0.0.1"), m_sshd->port());
    }

    void cleanupTestCase() { TerminalSession::setTargetForTests(QString(), 0); }

    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_store = std::make_unique<TestStore>();
        storeSshPassword(m_sshd->password());
        qputenv("TARN_CONFIG", (m_home->config() + QStringLiteral("/deployment.ini")).toUtf8());
        configure(kDigest);
        m_caseDir = m_shared->path() + QStringLiteral("/case-%1").arg(++m_cases);
        QVERIFY(QDir().mkdir(m_caseDir));
        QVERIFY(QFile::setPermissions(m_caseDir, QFileDevice::Permissions(0x7777)));
        m_shellsBeforeCase = startedShells();
        QVERIFY(makeCurrent(m_caseDir));
    }

    void cleanup()
    {
        // The case's sessions outlive its page, and a shell may read which case is current a
        // while after sshd started it: the next case begins once every session has ended and
        // every shell started for this case has taken this case's directory.
        const bool quiet = waitForQuiet(*m_sshd);
        const bool allNoted = QTest::qWaitFor(
            [&] { return startedShells() - m_shellsBeforeCase == shellsOfThisCase(); }, 10'000);
        qunsetenv("TARN_CONFIG");
        m_store.reset();
        m_home.reset();
        QVERIFY2(quiet, qPrintable(QStringList(openConnections(*m_sshd).values()).join(QLatin1Char(' '))));
        QVERIFY2(allNoted,
            qPrintable(QStringLiteral("%1 shells started, %2 noted")
                           .arg(startedShells() - m_shellsBeforeCase)
                           .arg(shellsOfThisCase())));
    }

    void playSendsItsCommandsOnTimeAndTheWatcherStopsThePlayers()
    {
        auto page = openPage();
        QVERIFY(waitForShell(page->session()));
        press(*page, kPlay);
        QVERIFY(receivedLine(QStringLiteral("mpc play")));
        QCOMPARE(lines(false),
            (QStringList { "service cron stop ", "ps ", "mraa-gpio set 34 0", "amixer sset -M Headphone 30%",
                "mpc add 'http://127.0.0.1:8000/radio?x=1&y=2'", "mpc play" }));
        const struct {
            const char* line;
            int atMs;
        } timing[]
            = { { "ps ", 1000 }, { "mraa-gpio set 34 0", 1000 }, { "amixer sset -M Headphone 30%", 1000 },
                  { "mpc add 'http://127.0.0.1:8000/radio?x=1&y=2'", 1500 }, { "mpc play", 2000 } };
        for (const auto& t : timing) {
            const qint64 at = offsetOf(QString::fromUtf8(t.line));
            QVERIFY2(at >= t.atMs - 20 && at <= t.atMs + 700,
                qPrintable(QStringLiteral("%1 at %2 ms").arg(t.line).arg(at)));
        }
        // "ps " answers with the watched programs, one line arriving in two pieces: one kill each,
        // by the number of its own line.
        QTRY_COMPARE_WITH_TIMEOUT(lines().filter(QStringLiteral("kill")).size(), 2, 5'000);
        QTest::qWait(500);
        QCOMPARE(lines().filter(QStringLiteral("kill")), (QStringList { "kill -9 742 ", "kill -9 815 " }));
    }

    void speakerWatchDownloadsAndStartsOnlyAMatchingFile()
    {
        auto page = openPage();
        QVERIFY(waitForShell(page->session()));
        press(*page, kWatch);
        const QString guarded = test_audio::guardedStart(kDigest).chopped(1);
        QVERIFY(receivedLine(guarded, 10'000));
        QCOMPARE(lines(),
            (QStringList { "cd /mnt/mmcblk0p1/", "wget 'https://127.0.0.1:8443/file/classd.pyc'", guarded }));
        const qint64 wget = offsetOf(QStringLiteral("wget 'https://127.0.0.1:8443/file/classd.pyc'"));
        const qint64 start = offsetOf(guarded);
        QVERIFY2(offsetOf(QStringLiteral("cd /mnt/mmcblk0p1/")) <= 700, "cd");
        QVERIFY2(wget >= 1980 && wget <= 2700, qPrintable(QString::number(wget)));
        QVERIFY2(start >= 4980 && start <= 5700, qPrintable(QString::number(start)));

        press(*page, kStopWatch);
        QVERIFY(receivedLine(QStringLiteral("rm classd.pyc")));
        QCOMPARE(lines().mid(3), (QStringList { "q", "rm classd.pyc" }));
        const qint64 q = offsetOf(QStringLiteral("q"));
        const qint64 rm = offsetOf(QStringLiteral("rm classd.pyc"));
        QVERIFY2(q <= 700 && rm >= 980 && rm <= 1700, qPrintable(QStringLiteral("%1 %2").arg(q).arg(rm)));
    }

    void aWrongDigestRunsNothing_data()
    {
        QTest::addColumn<QString>("digest");
        QTest::newRow("none") << QString();
        QTest::newRow("too short") << kDigest.chopped(1);
        QTest::newRow("not hex") << kDigest.chopped(1) + QLatin1Char('z');
    }

    void aWrongDigestRunsNothing()
    {
        QFETCH(QString, digest);
        configure(digest);
        auto page = openPage();
        QVERIFY(waitForShell(page->session()));
        press(*page, kWatch);
        QVERIFY(Toast::current(page.get()));
        QVERIFY(!Toast::current(page.get())->text().isEmpty());
        page->session()->send(QStringLiteral("marker\n"));
        QVERIFY(receivedLine(QStringLiteral("marker")));
        QCOMPARE(lines(), QStringList { "marker" });
    }

    void volumeStripAndStop()
    {
        auto page = openPage();
        QVERIFY(waitForShell(page->session()));
        QVERIFY(gui_find::label(page.get(), QStringLiteral("Âm lượng")));
        QList<int> shown;
        QList<int> xs;
        for (QPushButton* b : page->findChildren<QPushButton*>()) {
            bool ok = false;
            const int level = b->text().toInt(&ok);
            if (ok) {
                shown << level;
                xs << b->mapTo(page.get(), QPoint(0, 0)).x();
                QCOMPARE(b->size(), QSize(45, 35));
            }
        }
        QCOMPARE(shown.size(), 16);
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(shown[i], 5 * (i + 1));
            if (i > 0)
                QVERIFY(xs[i] > xs[i - 1]); // ascending from left to right
        }
        press(*page, QStringLiteral("55"));
        press(*page, kStop);
        QVERIFY(receivedLine(QStringLiteral("mpc clear")));
        QCOMPARE(lines(), (QStringList { "amixer sset -M Headphone 55%", "mpc clear" }));
    }

    void buttonsSendNothingAfterAFailedConnection()
    {
        TerminalSession::setTargetForTests(QStringLiteral("127.0.0.1"), 1); // nothing listens
        auto page = openPage();
        press(*page, kPlay);
        QVERIFY(saysNoShell(*page));
        press(*page, QStringLiteral("30"));
        TerminalSession::setTargetForTests(QStringLiteral("127.0.0.1"), m_sshd->port());
        QTest::qWait(1200);
        QVERIFY(!page->session()->isShellOpen());
        QVERIFY(lines().isEmpty());
    }

    // Pressed while the page is still connecting, a sequence sends none of its steps, not even
    // those due after the shell has opened; the page says why.
    void aPressWhileConnectingSendsNothingOnceTheShellOpens()
    {
        auto page = std::make_unique<TestAudio>(QStringLiteral("127.0.0.1"));
        page->resize(1100, 600);
        page->show();
        // No event-loop turn yet: the connection has not even been made.
        QVERIFY(!page->session()->isShellOpen());
        m_pressedAtMs = QDateTime::currentMSecsSinceEpoch();
        for (const QString& label : { kPlay, kWatch, QStringLiteral("30") }) {
            QAbstractButton* button = gui_find::button(page.get(), label);
            QVERIFY2(button, qPrintable(label));
            button->click();
        }
        QVERIFY(saysNoShell(*page));
        QVERIFY(waitForShell(page->session()));
        waitPastPress(5300); // past the last step the presses would have had (the guarded start)
        page->session()->send(QStringLiteral("marker\n"));
        QVERIFY(receivedLine(QStringLiteral("marker")));
        QCOMPARE(lines(), QStringList { "marker" });
    }

    // The shell ends while a sequence is under way: its later steps go nowhere, and a press
    // afterwards sends nothing and says so.
    void aSequenceStopsWhenTheShellGoes()
    {
        auto page = openPage();
        QVERIFY(waitForShell(page->session()));
        press(*page, kPlay);
        QVERIFY(receivedLine(QStringLiteral("service cron stop ")));
        page->session()->send(QStringLiteral("exit\n")); // the device's shell ends on it
        QTRY_VERIFY(!page->session()->isShellOpen());
        waitPastPress(2300); // past the sequence's last step
        QCOMPARE(lines(), (QStringList { "service cron stop ", "exit" }));
        press(*page, kStop);
        QVERIFY(saysNoShell(*page));
    }

    void invalidOutputNeitherStopsTheDisplayNorTheWatcher()
    {
        auto page = openPage();
        QVERIFY(waitForShell(page->session()));
        page->session()->send(QStringLiteral("bad\n"));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(page->terminal()).contains(QStringLiteral("still here")), 10'000);
        QVERIFY(screenText(page->terminal()).contains(QStringLiteral("A\uFFFDB")));
        page->session()->send(QStringLiteral("ps \n"));
        QTRY_COMPARE_WITH_TIMEOUT(lines().filter(QStringLiteral("kill")).size(), 2, 10'000);
        QTRY_VERIFY(screenText(page->terminal()).contains(QStringLiteral("/bin/sh /usr/bin/tarnp_app")));
    }

    void leavingCancelsPendingStepsRestartsCronAndExits()
    {
        auto page = openPage();
        QVERIFY(waitForShell(page->session()));
        press(*page, kPlay);
        QVERIFY(receivedLine(QStringLiteral("service cron stop ")));
        const int before = disconnects(*m_sshd);
        QPointer<TerminalSession> session = page->session();
        page.reset();
        QTRY_COMPARE_WITH_TIMEOUT(disconnects(*m_sshd), before + 1, 5'000);
        QTRY_VERIFY(!session);
        QTest::qWait(2200); // past every pending step
        QCOMPARE(lines(), (QStringList { "service cron stop ", "service cron start ", "exit" }));
    }
};

QTEST_MAIN(TestTestAudio)
#include "test_test_audio.moc"
