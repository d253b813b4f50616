// The trust dialog over the tool's window: the terminal page against a real sshd on loopback whose
// host key is not the one recorded for its host and port.
//
// With TARN_SCREENSHOT naming a file, the dialog as the technician sees it is saved there.

#include "fakes/gui_find.h"
#include "fakes/sshd_fixture.h"
#include "fakes/test_env.h"
#include "gui/xterm/xterm_test_support.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "page/xterm/terminal_session.h"
#include "page/xterm/xterm_page.h"
#include "platform/debug_log.h"
#include "platform/known_hosts.h"
#include "platform/ssh_client.h"
#include "platform/store.h"
#include "widgets/dialog_overlay.h"
#include "widgets/router.h"
#include "widgets/terminal_widget.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kHost = QStringLiteral("127.0.0.1");

// A key the sshd never had: what the tool recorded for the device that stood here before.
known_hosts::HostKey previousDeviceKey()
{
    return { QStringLiteral("ssh-ed25519"), QByteArray("the key of the device replaced at this address") };
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTrustDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<SshdFixture> m_sshd;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<MyApp> m_app;

    QWidget* dialog() const
    {
        // The card, around the dialog's content.
        QWidget* content = m_app->findChild<QWidget*>(QStringLiteral("trustDialog"));
        return content && content->isVisible() ? content->parentWidget() : nullptr;
    }

    int openDialogs() const
    {
        int open = 0;
        for (const DialogOverlay* overlay : m_app->findChildren<DialogOverlay*>())
            open += overlay->isVisible() ? 1 : 0;
        return open;
    }

    XtermPage* openTerminal()
    {
        m_app->router()->go(QStringLiteral("/home/xterm"), kHost);
        return m_app->findChild<XtermPage*>();
    }

    std::unique_ptr<SshClient> client()
    {
        return std::make_unique<SshClient>(
            kHost, [password = m_sshd->password()] { return password; }, nullptr, m_sshd->port());
    }

private slots:
    void initTestCase()
    {
        if (const QString why = SshdFixture::skipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        startup::applyTheme(*qApp); // as the tool looks, for the screenshot
        m_sshd = std::make_unique<SshdFixture>();
        QVERIFY2(m_sshd->start(), qPrintable(m_sshd->error()));
        SshClient::setUserNameForTests(m_sshd->user());
        TerminalSession::setTargetForTests(kHost, m_sshd->port());
    }

    void cleanupTestCase() { TerminalSession::setTargetForTests(QString(), 0); }

    void init()
    {
        m_home = std::make_unique<TestHome>();
        startup::Result started = startup::start();
        QVERIFY2(started.app, qPrintable(started.error));
        m_app = std::move(started.app);
        m_app->resize(1280, 800);
        m_app->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        xterm_test::storeSshPassword(m_sshd->password());
        QVERIFY(known_hosts::record(kHost, m_sshd->port(), previousDeviceKey()));
    }

    void cleanup()
    {
        m_app.reset();
        QTest::qWait(50); // sessions of the last test finish leaving
        store::closeAll();
        m_home.reset();
    }

    void refusalKeepsTheRecordedKey_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("no") << false;
        QTest::newRow("dialog closed") << true;
    }

    // The dialog names the host, the port and what changed, shows both fingerprints in full and
    // selectable, and starts on "no"; refusing leaves the file as it was and the page at its lines.
    void refusalKeepsTheRecordedKey()
    {
        QFETCH(bool, byEscape);
        DebugLogCapture log;
        const QByteArray before = fileBytes(known_hosts::filePath());
        XtermPage* page = openTerminal();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(dialog(), 15'000);
        QWidget* card = dialog();
        QTRY_VERIFY(!card->graphicsEffect()); // it has slid into place

        QVERIFY(gui_find::label(card, QStringLiteral("SSH host key changed")));
        QVERIFY(gui_find::label(card,
            QStringLiteral("The device at 127.0.0.1, port %1, presents another SSH host key than the one "
                           "recorded for this host and port.")
                .arg(m_sshd->port())));
        for (const QString& fingerprint :
            { previousDeviceKey().fingerprint(), m_sshd->hostKeyFingerprint() }) {
            QLabel* line = gui_find::label(card, fingerprint);
            QVERIFY2(line, qPrintable(fingerprint));
            QVERIFY(line->textInteractionFlags() & Qt::TextSelectableByMouse);
            // In full: the line is as wide as its text, and all of it lies inside the window.
            QVERIFY(line->width() >= line->sizeHint().width());
            QVERIFY(m_app->rect().contains(QRect(line->mapTo(m_app.get(), QPoint()), line->size())));
        }
        auto* no = qobject_cast<QPushButton*>(gui_find::button(card, QStringLiteral("no")));
        QVERIFY(no && no->isDefault());
        QTRY_VERIFY(no->hasFocus());
        // The debug log keeps its line of both fingerprints.
        QVERIFY(log.anyStartsWith(QStringLiteral("ssh host key changed: recorded ")
            + previousDeviceKey().fingerprint() + QStringLiteral(", presented ")
            + m_sshd->hostKeyFingerprint()));

        if (const QString path = qEnvironmentVariable("TARN_SCREENSHOT"); !path.isEmpty() && !byEscape) {
            QTRY_VERIFY(!page->graphicsEffect()); // the page has faded in under it
            QVERIFY(m_app->grab().toImage().save(path));
        }

        if (byEscape)
            QTest::keyClick(no, Qt::Key_Escape);
        else
            gui_find::click(no);
        QTRY_VERIFY(!dialog());
        QCOMPARE(fileBytes(known_hosts::filePath()), before);
        QTRY_VERIFY(log.anyContains(QStringLiteral(": no, refused")));
        QCOMPARE(
            xterm_test::screenText(page->terminal()).trimmed(), QStringLiteral("Connecting...\nConnected"));
        QVERIFY(!page->session()->isShellOpen());
        QCOMPARE(page->session()->sshClient()->state(), SshClient::State::Failed);
    }

    void yesRecordsTheNewKeyAndTheShellOpens()
    {
        XtermPage* page = openTerminal();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(dialog(), 15'000);
        gui_find::click(gui_find::button(dialog(), QStringLiteral("yes")));
        QTRY_VERIFY(!dialog());
        QTRY_COMPARE(
            known_hosts::recorded(kHost, m_sshd->port())->fingerprint(), m_sshd->hostKeyFingerprint());
        QVERIFY(xterm_test::waitForShell(page->session()));
        QTRY_VERIFY_WITH_TIMEOUT(xterm_test::screenText(page->terminal()).contains(QLatin1Char('$')), 10'000);
    }

    // Two connections to one host while its question is open: one dialog, one answer for both.
    void oneDialogPerHostAndPort()
    {
        auto first = client();
        auto second = client();
        QSignalSpy firstChanged(first.get(), &SshClient::hostKeyChanged);
        QSignalSpy secondChanged(second.get(), &SshClient::hostKeyChanged);
        QSignalSpy firstIn(first.get(), &SshClient::authenticated);
        QSignalSpy secondIn(second.get(), &SshClient::authenticated);
        first->connectToHost();
        QTRY_VERIFY_WITH_TIMEOUT(dialog(), 15'000);
        second->connectToHost();
        QTRY_COMPARE_WITH_TIMEOUT(secondChanged.count(), 1, 15'000);
        QCOMPARE(firstChanged.count(), 1);
        QTest::qWait(100); // the second question has reached the dialog
        QCOMPARE(openDialogs(), 1);

        gui_find::click(gui_find::button(dialog(), QStringLiteral("yes")));
        QTRY_COMPARE_WITH_TIMEOUT(firstIn.count(), 1, 15'000);
        QTRY_COMPARE_WITH_TIMEOUT(secondIn.count(), 1, 15'000);
        QCOMPARE(openDialogs(), 0);
    }

    // Leaving the page drops its question: the dialog goes and nothing is recorded.
    void questionOfAPageThatLeftIsDropped()
    {
        const QByteArray before = fileBytes(known_hosts::filePath());
        QPointer<XtermPage> page = openTerminal();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(dialog(), 15'000);
        m_app->router()->go(QStringLiteral("/home"));
        QTRY_VERIFY(!page);
        QTRY_VERIFY(!dialog());
        QCOMPARE(openDialogs(), 0);
        QCOMPARE(fileBytes(known_hosts::filePath()), before);
    }
};

QTEST_MAIN(TestTrustDialog)
#include "test_trust_dialog.moc"
