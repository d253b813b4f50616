// The SSH terminal page against a real sshd on loopback, its test user's own shell behind it.

#include "entity/app_setting.h"
#include "fakes/gui_find.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "page/xterm/xterm_page.h"
#include "platform/debug_log.h"
#include "platform/ssh_client.h"
#include "platform/store.h"
#include "widgets/router.h"
#include "xterm_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTcpServer>
#include <QtTest>

using namespace xterm_test;

class TestXtermPage : public QObject {
    Q_OBJECT

    std::unique_ptr<SshdFixture> m_sshd;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<QTemporaryDir> m_shared;

    // A shown page of the given size, connecting to the fixture.
    std::unique_ptr<XtermPage> openPage(QSize size = QSize(800, 600))
    {
        auto page = std::make_unique<XtermPage>(QStringLiteral("127.0.0.1"));
        page->resize(size);
        page->show();
        (void)QTest::qWaitForWindowExposed(page.get());
        return page;
    }

    // Types as the keyboard does: one key event per character, Return for a line end.
    void type(XtermPage& page, const QString& text)
    {
        for (const QChar c : text) {
            const bool enter = c == QLatin1Char('\n');
            QKeyEvent press(QEvent::KeyPress, enter ? Qt::Key_Return : 0, Qt::NoModifier,
                enter ? QStringLiteral("\r") : QString(c));
            QApplication::sendEvent(page.terminal(), &press);
        }
    }

    bool screenShows(XtermPage& page, const QString& text, int timeoutMs = 10'000)
    {
        return QTest::qWaitFor([&] { return screenText(page.terminal()).contains(text); }, timeoutMs);
    }

private slots:
    void initTestCase()
    {
        if (const QString why = SshdFixture::skipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        m_sshd = std::make_unique<SshdFixture>();
        QVERIFY2(m_sshd->start(), qPrintable(m_sshd->error()));
        SshClient::setUserNameForTests(m_sshd->user());
        TerminalSession::setTargetForTests(QStringLiteral("127.0.0.1"), m_sshd->port());
        m_shared = sharedDirectory();
    }

    void cleanupTestCase() { TerminalSession::setTargetForTests(QString(), 0); }

    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_store = std::make_unique<TestStore>();
        storeSshPassword(m_sshd->password());
    }

    void cleanup()
    {
        // Sessions outlive their page: the next case counts sshd's disconnects only once every
        // connection of this one has ended.
        const bool quiet = waitForQuiet(*m_sshd);
        m_store.reset();
        m_home.reset();
        QVERIFY2(quiet, qPrintable(QStringList(openConnections(*m_sshd).values()).join(QLatin1Char(' '))));
    }

    void shellOpensOnAClearedScreen()
    {
        auto page = openPage();
        QVERIFY(screenText(page->terminal()).startsWith(QStringLiteral("Connecting...")));
        QVERIFY(waitForShell(page->session()));
        QVERIFY(screenShows(*page, QStringLiteral("$")));
        const QString screen = screenText(page->terminal());
        QVERIFY2(!screen.contains(QStringLiteral("Connecting..."))
                && !screen.contains(QStringLiteral("Connected")),
            qPrintable(screen));
        QVERIFY2(page->terminal()->lineText(0).contains(QLatin1Char('$')),
            qPrintable(screen)); // the prompt is at the top
        type(*page, QStringLiteral("echo hello-$((6*7))\n"));
        QVERIFY(screenShows(*page, QStringLiteral("hello-42")));
    }

    void failedConnectionsKeepTheirLines_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing listens") << false << QString() << "Connecting...";
        QTest::newRow("password refused") << true << "wrong"
                                          << "Connecting...\nConnected";
        QTest::newRow("empty password refused") << true << ""
                                                << "Connecting...\nConnected";
    }

    void failedConnectionsKeepTheirLines()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        storeSshPassword(password);
        quint16 closedPort = 0;
        if (!reachable) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
            TerminalSession::setTargetForTests(QStringLiteral("127.0.0.1"), closedPort);
        }
        DebugLogCapture log;
        auto page = openPage();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return log.anyStartsWith(QStringLiteral("ssh connect failed: "))
                    || log.anyStartsWith(QStringLiteral("ssh login failed: "));
            },
            15'000));
        QTest::qWait(200);
        QCOMPARE(screenText(page->terminal()).trimmed(), expected);
        QVERIFY(!page->session()->isShellOpen());
        // Keys typed now go nowhere, and leaving closes at once.
        type(*page, QStringLiteral("echo never\n"));
        QPointer<TerminalSession> session = page->session();
        page.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!session, 1'000);
        if (!reachable)
            TerminalSession::setTargetForTests(QStringLiteral("127.0.0.1"), m_sshd->port());
        // No password ever reaches the log.
        if (!m_sshd->password().isEmpty())
            QVERIFY(!log.anyContains(m_sshd->password()));
    }

    void pseudoTerminalFollowsTheView()
    {
        auto page = openPage(QSize(700, 420));
        const int columns = page->terminal()->columns();
        const int rows = page->terminal()->rows();
        QVERIFY(columns != 80 || rows != 24); // laid out before the shell opened
        QVERIFY(waitForShell(page->session()));
        type(*page, QStringLiteral("stty size\n"));
        QVERIFY2(screenShows(*page, QStringLiteral("%1 %2").arg(rows).arg(columns)),
            qPrintable(screenText(page->terminal())));

        page->resize(1000, 700);
        QTRY_VERIFY(page->terminal()->columns() != columns);
        const int newColumns = page->terminal()->columns();
        const int newRows = page->terminal()->rows();
        type(*page, QStringLiteral("clear; stty size\n"));
        QVERIFY2(screenShows(*page, QStringLiteral("%1 %2").arg(newRows).arg(newColumns)),
            qPrintable(screenText(page->terminal())));
    }

    void outputIsDecodedAsAStream()
    {
        auto page = openPage();
        QVERIFY(waitForShell(page->session()));
        DebugLogCapture log;
        // An invalid byte shows as U+FFFD and the display goes on; a character split over two
        // chunks, one on each side of a pause, shows once and whole, on both streams.
        type(*page,
            QStringLiteral(
                "printf 'A\\377B\\n'; printf '\\303'; sleep 0.3; printf '\\274-out\\n'; "
                "printf '\\303' >&2; sleep 0.3; printf '\\274-err\\n' >&2; echo after-$((1+1))\n"));
        QVERIFY2(screenShows(*page, QStringLiteral("after-2")), qPrintable(screenText(page->terminal())));
        const QString screen = screenText(page->terminal());
        QVERIFY2(screen.contains(QStringLiteral("A\uFFFDB")), qPrintable(screen));
        QVERIFY2(screen.contains(QStringLiteral("\n\u00FC-out")), qPrintable(screen));
        QVERIFY2(screen.contains(QStringLiteral("\n\u00FC-err")), qPrintable(screen));
        QVERIFY(log.anyStartsWith(QStringLiteral("Error: the shell's standard output")));
    }

    void leavingRunsExitAndCloses()
    {
        const QString marker = m_shared->path() + QStringLiteral("/left");
        QFile::remove(marker);
        auto page = openPage();
        QVERIFY(waitForShell(page->session()));
        // The shell's exit trap runs only when the shell itself is told to exit.
        type(*page, QStringLiteral("trap 'echo bye > %1' EXIT; echo armed-$((1+1))\n").arg(marker));
        QVERIFY(screenShows(*page, QStringLiteral("armed-2")));
        const int before = disconnects(*m_sshd);
        QPointer<TerminalSession> session = page->session();
        page.reset();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5'000);
        QTRY_COMPARE_WITH_TIMEOUT(disconnects(*m_sshd), before + 1, 5'000);
        QTRY_VERIFY_WITH_TIMEOUT(!session, 5'000);
    }

    void aShellThatDoesNotExitIsClosedAfterTheGrace()
    {
        auto page = openPage();
        QVERIFY(waitForShell(page->session()));
        type(*page, QStringLiteral("cat\n")); // "exit" now goes to cat, not to the shell
        QTest::qWait(300);
        const int before = disconnects(*m_sshd);
        QPointer<TerminalSession> session = page->session();
        QElapsedTimer clock;
        clock.start();
        page.reset();
        QTRY_COMPARE_WITH_TIMEOUT(disconnects(*m_sshd), before + 1, 10'000);
        QVERIFY2(clock.elapsed() >= TerminalSession::exitGraceMs - 500,
            qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(!session);
    }

    void typedExitEndsTheSessionAndLeavingIsImmediate()
    {
        auto page = openPage();
        QVERIFY(waitForShell(page->session()));
        const int before = disconnects(*m_sshd);
        QSignalSpy ended(page->session(), &TerminalSession::shellEnded);
        type(*page, QStringLiteral("exit\n"));
        QVERIFY(ended.wait(10'000));
        QTRY_COMPARE_WITH_TIMEOUT(disconnects(*m_sshd), before + 1, 5'000); // closed while the page is open
        QPointer<TerminalSession> session = page->session();
        page.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!session, 500);
        QCOMPARE(disconnects(*m_sshd), before + 1);
    }

    void theRouteOpensThePageAndTheBackArrowLeavesIt()
    {
        startup::Result started = startup::start();
        QVERIFY2(started.app, qPrintable(started.error));
        started.app->resize(900, 600);
        started.app->show();
        started.app->router()->go(QStringLiteral("/home/xterm"), QStringLiteral("127.0.0.1"));
        auto* page = qobject_cast<XtermPage*>(started.app->view()->topPage());
        QVERIFY(page);
        QCOMPARE(page->deviceIp(), QStringLiteral("127.0.0.1"));
        QVERIFY(waitForShell(page->session()));
        const int before = disconnects(*m_sshd);
        QPointer<TerminalSession> session = page->session();
        QAbstractButton* back = gui_find::button(page, QStringLiteral("back"));
        QVERIFY(back);
        gui_find::click(back);
        QCOMPARE(started.app->router()->location(), QStringLiteral("/home"));
        QTRY_COMPARE_WITH_TIMEOUT(disconnects(*m_sshd), before + 1, 5'000);
        QTRY_VERIFY(!session);
        started.app.reset();
    }
};

QTEST_MAIN(TestXtermPage)
#include "test_xterm_page.moc"
