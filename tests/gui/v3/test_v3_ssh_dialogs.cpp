// The v3 gateway page's SSH session and its two dialogs, against the fake device on 127.0.0.2
// and a real sshd beside it (port 22 when free). The sshd's forced command records every
// command it is given and answers with a text the test chooses.

#include "bloc/device_ssh/device_ssh_session.h"
#include "fakes/device_shell.h"
#include "fakes/fake_print_service.h"
#include "platform/debug_log.h"
#include "platform/known_hosts.h"
#include "platform/ssh_client.h"
#include "platform/trust_prompt.h"
#include "tarn_v3_page_fixture.h"
#include "utils/device_ssh.h"
#include "utils/global_variable.h"
#include "widgets/dialog_overlay.h"
#include "widgets/plain_label.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const QString kClock = QStringLiteral("2026-12-15 10:00:00.123456+00:00");
const QString kSaved = QStringLiteral("saved V3TEST0001\nDelete old identity: done\n");
const QString kSaveTitle = QStringLiteral("Lưu thông tin thiết bị");

using v3_page_test::tap;
using v3_page_test::toastText;

// A label with exactly this text under `root`, shown yet or not (a dialog may still be sliding in).
bool hasLabel(const QWidget* root, const QString& text)
{
    const QList<QLabel*> labels = root->findChildren<QLabel*>();
    return std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel* l) { return l->text() == text; });
}

// A device whose SSH port neither answers nor refuses until refuse(): its one-place queue is taken,
// so a connect's SYN goes unanswered; once closed, the connect's next try is refused.
class SilentPort {
public:
    bool open()
    {
        m_server.setListenBacklogSize(0);
        if (!m_server.listen(QHostAddress(QStringLiteral("127.0.0.2"))))
            return false;
        m_server.pauseAccepting();
        m_filler.connectToHost(m_server.serverAddress(), m_server.serverPort());
        return m_filler.waitForConnected(5000);
    }
    quint16 port() const { return m_server.serverPort(); }
    void refuse() { m_server.close(); }

private:
    QTcpServer m_server;
    QTcpSocket m_filler;
};

// A device's SSH port that takes the connection and holds what both sides send until release(),
// then relays it to the real sshd: the session stays connecting for as long as the test needs.
class HeldRelay : public QObject {
public:
    bool open(quint16 sshdPort)
    {
        m_sshdPort = sshdPort;
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_page = m_server.nextPendingConnection();
            QObject::connect(m_page, &QTcpSocket::readyRead, this, &HeldRelay::pump);
            QObject::connect(m_page, &QTcpSocket::disconnected, this, [this] {
                if (m_device)
                    m_device->disconnectFromHost();
            });
        });
        return m_server.listen(QHostAddress(QStringLiteral("127.0.0.2")));
    }
    quint16 port() const { return m_server.serverPort(); }
    bool holding() const { return m_page && !m_device; }
    void release()
    {
        m_device = new QTcpSocket(this);
        QObject::connect(m_device, &QTcpSocket::connected, this, &HeldRelay::pump);
        QObject::connect(m_device, &QTcpSocket::readyRead, this, &HeldRelay::pump);
        QObject::connect(m_device, &QTcpSocket::disconnected, this, [this] {
            if (m_page)
                m_page->disconnectFromHost();
        });
        m_device->connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), m_sshdPort);
    }

private:
    void pump()
    {
        if (!m_page || !m_device || m_device->state() != QAbstractSocket::ConnectedState)
            return;
        m_device->write(m_page->readAll());
        m_page->write(m_device->readAll());
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_page;
    QPointer<QTcpSocket> m_device;
    quint16 m_sshdPort = 0;
};

// What the page's bloc publishes from now on: every text for the output box, every toast.
struct Published {
    QStringList responses;
    QStringList messages;
    QObject listening; // goes first, before the lists

    explicit Published(TarnV3Page* page)
    {
        page->bloc()->streamSshCmdResponse().listen(
            &listening, [this](const QString& text) { responses << text; });
        page->bloc()->streamMessage().listen(&listening, [this](const QString& text) { messages << text; });
    }
};

} // namespace

class TestV3SshDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void stepThreeRefusesWithoutAGoodCard_data();
    void stepThreeRefusesWithoutAGoodCard();
    void saveFlowChecksTheClockSavesAndPrints();
    void printRowNeedsThisDialogsSaveAndTheDeviceData();
    void testerNameIsQuotedForTheShell_data();
    void testerNameIsQuotedForTheShell();
    void stepFourForgetsTheCardUntilANewStatus();
    void sshToolRunsCommandsOnTheNewestSession();
    void aLongOutputShowsItsStart();
    void anEarlierStartThatWouldConnectLastIsClosed();
    void failedConnectLeavesNoSession_data();
    void failedConnectLeavesNoSession();
    void unreadableOutputSaysSoAndPrintsNothing_data();
    void unreadableOutputSaysSoAndPrintsNothing();
    void wrongPasswordLeavesTheDialogNotConnected();
    void aSaveWaitingOnAFailingSessionSaysSo_data();
    void aSaveWaitingOnAFailingSessionSaysSo();
    void changedHostKeyAsksTheTechnician_data();
    void changedHostKeyAsksTheTechnician();

private:
    TarnV3Page* open();
    TarnV3Page* openWithGoodCard();
    void withSsh(AppSetting& setting);
    void storeSetting(const std::function<void(AppSetting&)>& change);
    QStringList commands() const;
    QWidget* dialog() const;
    QString output() const;
    bool waitForCommand(const QString& command, int timeoutMs = 10'000) const;
    void writeShellFile(const QString& name, const QByteArray& bytes) const;

    std::unique_ptr<SshdFixture> sshd;
    QTemporaryDir deviceShell; // the forced command, its record and its answers
    ShellRecord record { deviceShell.filePath(QStringLiteral("commands")) };
    v3_page_test::Fixture bench;
    std::unique_ptr<FakePrintService> printer;
    FakeV3Device* device = nullptr;
    MyApp* app = nullptr;
};

void TestV3SshDialogs::initTestCase()
{
    if (const QString why = SshdFixture::skipReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(deviceShell.isValid());
    const QString dir = deviceShell.path();
    // The test user runs the script: it must read it and append to the record.
    QFile::setPermissions(dir,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther);
    QFile script(dir + QStringLiteral("/device.sh"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write((QStringLiteral("#!/bin/sh\n") + slowShellLine() + record.scriptLines()
        + QStringLiteral("case \"$SSH_ORIGINAL_COMMAND\" in\n"
                         "  'hwclock -u') printf '%s\\n' '%2' ;;\n"
                         "  tarnp_info*) cat %1/save_output ;;\n"
                         "  *) cat %1/other_output ;;\n"
                         "esac\n")
              .arg(dir, kClock))
                     .toUtf8());
    script.close();
    QFile::setPermissions(script.fileName(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther);

    sshd = std::make_unique<SshdFixture>();
    sshd->setForceCommand(script.fileName());
    QVERIFY2(startBesideDevice(*sshd), qPrintable(sshd->error()));
}

void TestV3SshDialogs::cleanupTestCase()
{
    releaseDeviceSsh();
}

void TestV3SshDialogs::init()
{
    aimDeviceSsh(*sshd); // a test may have sent the pages' SSH elsewhere
    const QString dir = deviceShell.path();
    record.clear(sshd.get());
    for (const auto& [name, text] : { std::pair { QStringLiteral("save_output"), kSaved },
             std::pair { QStringLiteral("other_output"), QStringLiteral("other\n") } }) {
        QFile file(dir + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        QFile::setPermissions(file.fileName(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                | QFileDevice::WriteOther);
    }

    printer = std::make_unique<FakePrintService>();
    QVERIFY(bench.start([this](AppSetting& s) { withSsh(s); }));
    device = bench.device.get();
    app = bench.app.get();
}

void TestV3SshDialogs::cleanup()
{
    bench.app.reset();
    QTest::qWait(50); // closed sessions say goodbye to sshd
    bench.stop();
    printer.reset();
    trust_prompt::setHandler({});
}

// The print service and the SSH password beside the bench's record.
void TestV3SshDialogs::withSsh(AppSetting& setting)
{
    setting.print_url = printer->url();
    setting.setCredential(Credential::SshPassword, sshd->password());
}

void TestV3SshDialogs::storeSetting(const std::function<void(AppSetting&)>& change)
{
    bench.storeSetting([&](AppSetting& s) {
        withSsh(s);
        change(s);
    });
}

TarnV3Page* TestV3SshDialogs::open()
{
    TarnV3Page* page = bench.open<TarnV3Page>(QStringLiteral("v3"));
    QTest::qWait(400); // faded in
    return page;
}

// Opened, with the first reads in: a card with room on it and the eSIM selected.
TarnV3Page* TestV3SshDialogs::openWithGoodCard()
{
    TarnV3Page* page = open();
    if (!page || !device->waitForPath("/gsm.json", 1, 6000)
        || !QTest::qWaitFor([page] { return page->state().stepThreeRefusal().isEmpty(); }, 5000)
        || !QTest::qWaitFor([page] { return !page->state().imsi.isEmpty(); }, 5000))
        return nullptr;
    return page;
}

QStringList TestV3SshDialogs::commands() const
{
    return record.commands(*sshd);
}

bool TestV3SshDialogs::waitForCommand(const QString& command, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return commands().contains(command); }, timeoutMs);
}

void TestV3SshDialogs::writeShellFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(deviceShell.path() + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The open dialog's content, or null.
QWidget* TestV3SshDialogs::dialog() const
{
    auto* overlay = app->findChild<DialogOverlay*>();
    return overlay ? overlay->content() : nullptr;
}

QString TestV3SshDialogs::output() const
{
    QWidget* content = dialog();
    QLabel* box = content ? gui_find::label(content, QStringLiteral("ssh output")) : nullptr;
    return box ? box->text() : QStringLiteral("<no output box>");
}

void TestV3SshDialogs::stepThreeRefusesWithoutAGoodCard_data()
{
    QTest::addColumn<QByteArray>("status"); // empty: none read yet
    QTest::newRow("no status read yet") << QByteArray();
    QTest::newRow("card full") << QByteArray(R"({"uptime":"1h","sd":"total=7800MB free=0MB","log":"",)"
                                             R"("mobile":"4G","server":"connected","fm":"106.0",)"
                                             R"("spkerr":0,"streamBack":"off"})");
}

void TestV3SshDialogs::stepThreeRefusesWithoutAGoodCard()
{
    QFETCH(QByteArray, status);
    if (!status.isEmpty())
        device->setResource("/status.json", status);
    TarnV3Page* page = open();
    QVERIFY(page);
    if (!status.isEmpty()) {
        QVERIFY(device->waitForPath("/status.json", 1, 6000));
        QTRY_COMPARE(page->state().sim, qint64(1)); // only the card stands in the way
    }
    tap(page, QStringLiteral("Bước 3"));
    QTRY_COMPARE(toastText(page), QStringLiteral("chưa nhận thẻ nhớ"));
    QVERIFY(!dialog());
    QTest::qWait(300);
    QVERIFY(!page->sshSession()->current());
    QVERIFY(commands().isEmpty());
}

void TestV3SshDialogs::saveFlowChecksTheClockSavesAndPrints()
{
    DebugLogCapture log;
    TarnV3Page* page = openWithGoodCard();
    QVERIFY(page);
    tap(page, QStringLiteral("Bước 3"));
    QWidget* content = dialog();
    QVERIFY(content);
    QVERIFY(gui_find::label(app, kSaveTitle));
    QVERIFY(hasLabel(content, QStringLiteral("SSH not connect"))); // nothing has arrived yet
    QVERIFY(!gui_find::button(content, QStringLiteral("In 2 nhãn")));

    // The login shows the device's clock first.
    QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(content, QStringLiteral("SSH connected")), 10'000);
    QVERIFY(waitForCommand(QStringLiteral("hwclock -u")));
    QTRY_COMPARE(output(), kClock + QLatin1Char('\n'));
    QVERIFY(log.contains(QStringLiteral("auth")));
    QVERIFY(log.contains(QStringLiteral("ssh ") + kClock + QLatin1Char('\n')));

    tap(content, QStringLiteral("Lưu"));
    QCOMPARE(output(), kClock + QLatin1Char('\n')); // "Đang lưu ..." arrives from the event loop
    QTRY_COMPARE(output(), QStringLiteral("Đang lưu ..."));
    QVERIFY(waitForCommand(QStringLiteral("tarnp_info -u dorvik")));
    QTRY_COMPARE(output(), kSaved);
    QVERIFY(log.contains(QStringLiteral("sendCommandTerminalSsh: tarnp_info -u dorvik")));
    QVERIFY(log.contains(QStringLiteral("123213 ") + kSaved));
    QCOMPARE(
        commands(), QStringList({ QStringLiteral("hwclock -u"), QStringLiteral("tarnp_info -u dorvik") }));

    // "Delete" in the output brings the print buttons; four labels are two identical jobs.
    QTRY_VERIFY(gui_find::button(content, QStringLiteral("In 2 nhãn")));
    QVERIFY(gui_find::button(content, QStringLiteral("In 4 nhãn")));
    tap(content, QStringLiteral("In 4 nhãn"));
    QVERIFY(printer->waitForRequests(2));
    QTest::qWait(300);
    const QList<FakeHttpRequest> jobs = FakePrintService::jobsOf(printer->requests());
    QCOMPARE(jobs.size(), 2);
    QCOMPARE(jobs[0].body, jobs[1].body);
    const QByteArray job = jobs[0].body;
    for (const QByteArray& part :
        { QByteArray("V3TEST0001"), QByteArray("Vcode: 123456"), QByteArray("IMSI: 452040000000001") })
        QVERIFY2(job.contains(part), part.constData());

    // Two labels: one job.
    const int before = int(printer->requests().size());
    tap(content, QStringLiteral("In 2 nhãn"));
    QTRY_VERIFY(printer->requests().size() > before);
    QTest::qWait(300);
    QCOMPARE(FakePrintService::jobsOf(printer->requests().mid(before)).size(), 1);
}

void TestV3SshDialogs::printRowNeedsThisDialogsSaveAndTheDeviceData()
{
    // A modem that reports no IMSI.
    device->setResource("/gsm.json",
        R"({"imei":"861234","model":"EC25","revision":"R1","imsi":"",)"
        R"("phone":"","gsm":"-71dBm","data":"LTE"})");
    TarnV3Page* page = open();
    QVERIFY(page);
    QVERIFY(device->waitForPath("/gsm.json", 1, 6000));
    QTRY_VERIFY(page->state().stepThreeRefusal().isEmpty());

    // A "Delete" output while only the "ssh command" dialog is open sets the flag unseen.
    QFile other(deviceShell.path() + QStringLiteral("/other_output"));
    QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    other.write("Deleted\n");
    other.close();
    tap(page, QStringLiteral("ssh"));
    QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(dialog(), QStringLiteral("SSH connected")), 10'000);
    tap(dialog(), QStringLiteral("hwclock"));
    QTRY_COMPARE(output(), QStringLiteral("Deleted\n"));
    DialogOverlay::closeDialogOf(dialog());
    QTRY_VERIFY(!dialog());

    // A save dialog opened later shows no print buttons until its own save reports "Delete".
    tap(page, QStringLiteral("Bước 3"));
    QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(dialog(), QStringLiteral("SSH connected")), 10'000);
    QTRY_COMPARE(output(), kClock + QLatin1Char('\n'));
    QVERIFY(!gui_find::button(dialog(), QStringLiteral("In 2 nhãn")));
    tap(dialog(), QStringLiteral("Lưu"));
    QTRY_VERIFY(gui_find::button(dialog(), QStringLiteral("In 2 nhãn")));

    // Without the IMSI nothing is printed.
    tap(dialog(), QStringLiteral("In 2 nhãn"));
    QTRY_COMPARE(toastText(page), QStringLiteral("tarnid, vcode, imsi trống"));
    QTest::qWait(300);
    QVERIFY(printer->requests().isEmpty());
}

void TestV3SshDialogs::testerNameIsQuotedForTheShell_data()
{
    QTest::addColumn<QString>("tester");
    QTest::addColumn<QString>("command");
    QTest::newRow("blank") << "Dor Vik"
                           << "tarnp_info -u 'Dor Vik'";
    QTest::newRow("quote and semicolon") << "o'neil; reboot"
                                         << "tarnp_info -u 'o'\\''neil; reboot'";
}

void TestV3SshDialogs::testerNameIsQuotedForTheShell()
{
    QFETCH(QString, tester);
    QFETCH(QString, command);
    storeSetting([&](AppSetting& s) { s.tester = tester; });
    TarnV3Page* page = openWithGoodCard();
    QVERIFY(page);
    tap(page, QStringLiteral("Bước 3"));
    QTRY_VERIFY(dialog());
    QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(dialog(), QStringLiteral("SSH connected")), 10'000);
    QTRY_COMPARE(output(), kClock + QLatin1Char('\n')); // the clock check ended before the save
    tap(dialog(), QStringLiteral("Lưu"));
    QVERIFY(waitForCommand(command));
    QTRY_COMPARE(output(), kSaved);
}

void TestV3SshDialogs::stepFourForgetsTheCardUntilANewStatus()
{
    TarnV3Page* page = openWithGoodCard();
    QVERIFY(page);
    tap(page, QStringLiteral("Bước 4"));
    tap(page, QStringLiteral("Bước 3"));
    QTRY_COMPARE(toastText(page), QStringLiteral("chưa nhận thẻ nhớ"));
    QVERIFY(!dialog());

    const int reads = int(device->requestsTo("/status.json").size());
    page->bloc()->getDeviceStatus();
    QVERIFY(device->waitForPath("/status.json", reads + 1));
    QTRY_VERIFY(page->state().stepThreeRefusal().isEmpty());
    tap(page, QStringLiteral("Bước 3"));
    QTRY_VERIFY(dialog());
    QVERIFY(gui_find::label(app, kSaveTitle));
    QVERIFY(waitForCommand(QStringLiteral("hwclock -u")));
}

// A command's output of 200,000 characters: the box shows its start, bounded as every outside text.
void TestV3SshDialogs::aLongOutputShowsItsStart()
{
    const QByteArray listing = QByteArray("drwxr-xr-x 2 root root 4096 Jan  1 00:00 etc\n").repeated(4500);
    writeShellFile(QStringLiteral("other_output"), listing);
    TarnV3Page* page = open();
    QVERIFY(page);
    tap(page, QStringLiteral("ssh"));
    QTRY_VERIFY(dialog());
    QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(dialog(), QStringLiteral("SSH connected")), 10'000);
    auto* field = gui_find::field(dialog(), QStringLiteral("command"));
    QVERIFY(field);
    field->setText(QStringLiteral("ls -lR /"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(waitForCommand(QStringLiteral("ls -lR /")));
    QTRY_COMPARE(output(), QString::fromLatin1(listing).left(shown_text::kShownChars) + QStringLiteral("…"));
}

void TestV3SshDialogs::sshToolRunsCommandsOnTheNewestSession()
{
    TarnV3Page* page = open();
    QVERIFY(page);
    tap(page, QStringLiteral("ssh"));
    QTRY_VERIFY(dialog());
    QVERIFY(gui_find::label(app, QStringLiteral("ssh command")));
    QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(dialog(), QStringLiteral("SSH connected")), 10'000);
    QTest::qWait(200);
    QVERIFY(commands().isEmpty()); // this dialog checks no clock by itself

    tap(dialog(), QStringLiteral("hwclock -uw"));
    QVERIFY(waitForCommand(QStringLiteral("hwclock -uw")));
    QTRY_COMPARE(output(), QStringLiteral("other\n"));

    // A free command with "Delete" in its output sets the save flag, but no save dialog is open.
    QFile other(deviceShell.path() + QStringLiteral("/other_output"));
    QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    other.write("Deleted 3 files\n");
    other.close();
    auto* field = gui_find::field(dialog(), QStringLiteral("command"));
    QVERIFY(field);
    field->setText(QStringLiteral("ls /tmp"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(waitForCommand(QStringLiteral("ls /tmp")));
    QTRY_COMPARE(output(), QStringLiteral("Deleted 3 files\n"));
    QCOMPARE(field->text(), QStringLiteral("ls /tmp"));
    QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    other.write("other\n");
    other.close();

    // Reopened: the new session is current at once, and the first is closed at once.
    QPointer<SshClient> first = page->sshSession()->current();
    QVERIFY(first);
    DialogOverlay::closeDialogOf(dialog());
    QTRY_VERIFY(!dialog());
    tap(page, QStringLiteral("ssh"));
    QVERIFY(dialog());
    QVERIFY(hasLabel(dialog(), QStringLiteral("SSH not connect")));
    QPointer<SshClient> second = page->sshSession()->current();
    QVERIFY(second && second != first);
    QVERIFY(!first || first->state() == SshClient::State::Closed);
    QTRY_VERIFY(!first);
    QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(dialog(), QStringLiteral("SSH connected")), 10'000);
    tap(dialog(), QStringLiteral("hwclock"));
    QVERIFY(waitForCommand(QStringLiteral("hwclock")));
    QTRY_COMPARE(output(), QStringLiteral("other\n"));

    // Leaving the page closes its session at once, before the page fades out.
    DialogOverlay::closeDialogOf(dialog());
    QTRY_VERIFY(!dialog());
    QAbstractButton* homeIcon = gui_find::button(page, QStringLiteral("home"));
    QVERIFY(homeIcon);
    gui_find::click(homeIcon);
    QVERIFY(!second || second->state() == SshClient::State::Closed);
    QVERIFY(!page->sshSession() || !page->sshSession()->current());
}

// Two quick starts: the first has a name to resolve, so its connection would come after the
// second's. It is closed as the second starts and never becomes the page's session.
void TestV3SshDialogs::anEarlierStartThatWouldConnectLastIsClosed()
{
    TarnV3Page* page = open();
    QVERIFY(page);
    QTcpServer late; // where the first start's connection would land
    QVERIFY(late.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    device_ssh::testing::setTarget(QStringLiteral("localhost"), late.serverPort());
    tap(page, QStringLiteral("ssh"));
    QPointer<SshClient> first = page->sshSession()->current();
    QVERIFY(first);
    aimDeviceSsh(*sshd);
    tap(page, QStringLiteral("ssh"));
    QVERIFY(!first || first->state() == SshClient::State::Closed);
    QPointer<SshClient> second = page->sshSession()->current();
    QVERIFY(second && second != first);

    QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(dialog(), QStringLiteral("SSH connected")), 10'000);
    tap(dialog(), QStringLiteral("hwclock -uw"));
    QVERIFY(waitForCommand(QStringLiteral("hwclock -uw")));
    QTRY_COMPARE(output(), QStringLiteral("other\n"));
    QCOMPARE(page->sshSession()->current(), second.data());
    QVERIFY(!first);
    QVERIFY(!late.hasPendingConnections());
}

void TestV3SshDialogs::failedConnectLeavesNoSession_data()
{
    QTest::addColumn<bool>("withHost"); // false: an address without a host part
    QTest::addColumn<QString>("logged"); // the start of the "Exception log: " line
    QTest::newRow("device B, its SSH down") << true << QStringLiteral("Exception log: ");
    QTest::newRow("address without a host") << false << QStringLiteral("Exception log: No host specified");
}

// Device A saved its clock over SSH; the page then moves to device B, whose SSH cannot be
// reached. The failure leaves the page without a session: "Lưu" reaches neither device, says the
// failure again, shows no "Đang lưu ..." and no print buttons.
void TestV3SshDialogs::failedConnectLeavesNoSession()
{
    QFETCH(bool, withHost);
    QFETCH(QString, logged);
    TarnV3Page* page = openWithGoodCard();
    QVERIFY(page);
    tap(page, QStringLiteral("Bước 3"));
    QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(dialog(), QStringLiteral("SSH connected")), 10'000);
    QTRY_COMPARE(output(), kClock + QLatin1Char('\n'));
    QPointer<SshClient> deviceA = page->sshSession()->current();
    DialogOverlay::closeDialogOf(dialog());
    QTRY_VERIFY(!dialog());

    FakeV3Device deviceB; // its web answers on 127.0.0.1; port 1 stands for its SSH
    QVERIFY(deviceB.listen());
    const QString address = withHost ? deviceB.baseUrl() : QStringLiteral("127.0.0.2");
    storeSetting([&](AppSetting& s) { s.device_ip = address; });
    QTRY_COMPARE(GlobalVariable::deviceAddress, address);
    device_ssh::testing::setTarget(QString(), 1);

    QStringList messages;
    QObject listening; // goes with this test, before `messages`
    page->bloc()->streamMessage().listen(&listening, [&messages](const QString& text) { messages << text; });
    DebugLogCapture log;
    tap(page, QStringLiteral("Bước 3"));
    QVERIFY(dialog());
    QVERIFY(!deviceA || deviceA->state() == SshClient::State::Closed);
    const QString failure = QStringLiteral("ssh not connect");
    QTRY_COMPARE_WITH_TIMEOUT(messages.count(failure), 1, 10'000);
    QVERIFY(log.anyStartsWith(logged));
    QVERIFY(!page->sshSession()->current());
    QVERIFY(hasLabel(dialog(), QStringLiteral("SSH not connect")));

    tap(dialog(), QStringLiteral("Lưu"));
    QTRY_COMPARE(messages.count(failure), 2);
    QTest::qWait(500);
    QCOMPARE(commands(), QStringList { QStringLiteral("hwclock -u") }); // device A's clock only
    QCOMPARE(output(), QString());
    QVERIFY(!gui_find::button(dialog(), QStringLiteral("In 2 nhãn")));
    QVERIFY(!log.anyStartsWith(QStringLiteral("sendCommandTerminalSsh: ")));
    QVERIFY(printer->requests().isEmpty());
}

void TestV3SshDialogs::unreadableOutputSaysSoAndPrintsNothing_data()
{
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("a byte that is no UTF-8") << QByteArray("Delete old identity: \xff\n");
    QTest::newRow("a sequence cut off") << QByteArray("Delete old identity: \xc3");
}

// The save ran, its output cannot be read: the box says so in place of "Đang lưu ...", one log
// line names the command, and the "Delete" in the bytes brings no print buttons.
void TestV3SshDialogs::unreadableOutputSaysSoAndPrintsNothing()
{
    QFETCH(QByteArray, saved);
    writeShellFile(QStringLiteral("save_output"), saved);
    TarnV3Page* page = openWithGoodCard();
    QVERIFY(page);
    tap(page, QStringLiteral("Bước 3"));
    QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(dialog(), QStringLiteral("SSH connected")), 10'000);
    QTRY_COMPARE(output(), kClock + QLatin1Char('\n'));
    DebugLogCapture log;
    tap(dialog(), QStringLiteral("Lưu"));
    QTRY_COMPARE(output(), QStringLiteral("Lệnh đã chạy nhưng không đọc được kết quả (không phải UTF-8)"));
    QVERIFY(commands().contains(QStringLiteral("tarnp_info -u dorvik")));
    const QStringList said = log.lines().filter(QStringLiteral("UTF-8"));
    QCOMPARE(said, QStringList { QStringLiteral("ssh output is not UTF-8: tarnp_info -u dorvik") });
    QVERIFY(!log.anyStartsWith(QStringLiteral("123213 ")));
    QTest::qWait(300);
    QVERIFY(!gui_find::button(dialog(), QStringLiteral("In 2 nhãn")));
}

void TestV3SshDialogs::wrongPasswordLeavesTheDialogNotConnected()
{
    // The login is refused: the status stays "SSH not connect", no toast; "Lưu" on the refused
    // session ends on the failure text, after "Đang lưu ...", with no print buttons.
    storeSetting([](AppSetting& s) { s.setCredential(Credential::SshPassword, QStringLiteral("wrong")); });
    TarnV3Page* page = openWithGoodCard();
    QVERIFY(page);
    tap(page, QStringLiteral("Bước 3"));
    QTRY_VERIFY(dialog());
    QTRY_VERIFY_WITH_TIMEOUT(
        page->sshSession()->current() && page->sshSession()->current()->state() == SshClient::State::Failed,
        10'000);
    Published published(page);
    tap(dialog(), QStringLiteral("Lưu"));
    QTRY_COMPARE(published.responses,
        (QStringList { QStringLiteral("Đang lưu ..."), QStringLiteral("ssh not connect") }));
    QCOMPARE(output(), QStringLiteral("ssh not connect"));
    QVERIFY(gui_find::label(dialog(), QStringLiteral("SSH not connect")));
    QVERIFY(!gui_find::button(dialog(), QStringLiteral("In 2 nhãn")));
    QVERIFY(published.messages.isEmpty());
    QVERIFY(toastText(page) != QStringLiteral("ssh not connect"));
    QVERIFY(commands().isEmpty());
}

void TestV3SshDialogs::aSaveWaitingOnAFailingSessionSaysSo_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("toasts"); // a connection that fails shows the toast once, a refused login none
    QTest::newRow("connection refused") << QStringLiteral("connect") << 1;
    QTest::newRow("password refused") << QStringLiteral("password") << 0;
    QTest::newRow("host key refused") << QStringLiteral("host key") << 0;
}

// "Lưu" pressed while the session still connects, which then fails: the box shows "Đang lưu ..."
// and then the failure text, no print buttons, nothing reaches the device or the printer.
void TestV3SshDialogs::aSaveWaitingOnAFailingSessionSaysSo()
{
    QFETCH(QString, failure);
    QFETCH(int, toasts);
    // The connect goes unanswered, or reaches sshd only once "Lưu" is pressed.
    SilentPort silent;
    HeldRelay relay;
    const bool refused = failure == QLatin1String("connect");
    QVERIFY(refused ? silent.open() : relay.open(sshd->port()));
    if (failure == QLatin1String("password")) {
        storeSetting(
            [](AppSetting& s) { s.setCredential(Credential::SshPassword, QStringLiteral("wrong")); });
    } else if (failure == QLatin1String("host key")) {
        QVERIFY(known_hosts::record(QStringLiteral("127.0.0.2"), relay.port(),
            { QStringLiteral("ssh-ed25519"), QByteArray(51, 'k') }));
        trust_prompt::setHandler([](trust_prompt::Question) -> QCoro::Task<bool> { co_return false; });
    }
    TarnV3Page* page = openWithGoodCard();
    QVERIFY(page);
    device_ssh::testing::setTarget(QString(), refused ? silent.port() : relay.port());
    Published published(page);

    tap(page, QStringLiteral("Bước 3"));
    QWidget* content = dialog();
    QVERIFY(content);
    QTRY_VERIFY(gui_find::button(content, QStringLiteral("Lưu")));
    if (!refused)
        QTRY_VERIFY(relay.holding());
    // Nothing has come back from the device yet: the session is still connecting.
    QVERIFY(page->sshSession()->current());
    QCOMPARE(page->sshSession()->current()->state(), SshClient::State::Connecting);
    tap(content, QStringLiteral("Lưu"));
    QTRY_VERIFY(!published.responses.isEmpty());
    QCOMPARE(published.responses.first(), QStringLiteral("Đang lưu ..."));
    if (refused)
        silent.refuse(); // the silent device's connect is refused at its next try
    else
        relay.release();
    QTRY_COMPARE_WITH_TIMEOUT(published.responses,
        (QStringList { QStringLiteral("Đang lưu ..."), QStringLiteral("ssh not connect") }), 10'000);
    QCOMPARE(output(), QStringLiteral("ssh not connect"));
    QCOMPARE(published.messages.count(QStringLiteral("ssh not connect")), toasts);
    QVERIFY(hasLabel(content, QStringLiteral("SSH not connect")));
    QVERIFY(!gui_find::button(content, QStringLiteral("In 2 nhãn")));
    QVERIFY(commands().isEmpty());
    QVERIFY(printer->requests().isEmpty());
}

void TestV3SshDialogs::changedHostKeyAsksTheTechnician_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::newRow("not replaced") << false;
    QTest::newRow("replaced") << true;
}

void TestV3SshDialogs::changedHostKeyAsksTheTechnician()
{
    QFETCH(bool, replaced);
    // Another device's key was recorded for this address.
    const QString host = QStringLiteral("127.0.0.2");
    QVERIFY(known_hosts::record(host, sshd->port(), { QStringLiteral("ssh-ed25519"), QByteArray(51, 'k') }));
    QList<trust_prompt::Question> asked;
    trust_prompt::setHandler([&asked, replaced](trust_prompt::Question q) -> QCoro::Task<bool> {
        asked << q;
        co_return replaced;
    });
    TarnV3Page* page = openWithGoodCard();
    QVERIFY(page);
    tap(page, QStringLiteral("Bước 3"));
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10'000);
    QCOMPARE(asked.first().kind, trust_prompt::Question::Kind::HostKey);
    QCOMPARE(asked.first().host, host);
    QCOMPARE(asked.first().newFingerprint, sshd->hostKeyFingerprint());
    if (replaced) {
        // The new key is recorded and the login goes on: the clock shows.
        QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(dialog(), QStringLiteral("SSH connected")), 10'000);
        QVERIFY(waitForCommand(QStringLiteral("hwclock -u")));
        QCOMPARE(known_hosts::recorded(host, sshd->port())->fingerprint(), sshd->hostKeyFingerprint());
    } else {
        QTest::qWait(500);
        QVERIFY(gui_find::label(dialog(), QStringLiteral("SSH not connect")));
        QVERIFY(toastText(page) != QStringLiteral("ssh not connect"));
        QVERIFY(commands().isEmpty());
    }
}

QTEST_MAIN(TestV3SshDialogs)
#include "test_v3_ssh_dialogs.moc"
