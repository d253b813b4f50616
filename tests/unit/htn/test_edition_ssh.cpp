// The editions' identity save over SSH against a real sshd whose forced command plays the
// device's shell: it records whether each command had a terminal, and "docker exec -it"
// refuses without one, as on a Sarn device. Also what a replaced or failed client may still
// say to the session's streams.

#include "bloc/device_ssh/device_ssh_session.h"
#include "bloc/htn/htn_edition.h"
#include "fakes/sshd_fixture.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "platform/debug_log.h"
#include "platform/ssh_client.h"
#include "utils/device_ssh.h"
#include "utils/setting_record.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

class SshStreams : public BlocSshCommands {
public:
    Stream<bool> authenticated;
    Stream<QString> response;
    Stream<bool> saved;
    QStringList messages;

    Stream<bool>& streamSshAuthenticated() override { return authenticated; }
    Stream<QString>& streamSshCmdResponse() override { return response; }
    Stream<bool>& streamSaveInfoStatus() override { return saved; }
    void sinkSshAuthenticated(bool value) override { authenticated.sink(value); }
    void sinkSshCmdResponse(QString value) override { response.sink(std::move(value)); }
    void sinkSaveInfoStatus(bool value) override { saved.sink(value); }
    void sinkMessage(QString value) override { messages << value; }
};

const QByteArray kSaved = "saved V3TEST0001\nDelete old identity: done\n";

// A session with an edition's values, logging in to sshd; only the edition's own SSH password is
// right in the settings record, so a login proves which one was asked. It records what the
// session pushes into the bloc's streams.
struct EditionSession {
    TestHome home;
    TestStore store;
    SshStreams bloc;
    QObject context;
    QStringList responses;
    QList<bool> logins; // every value pushed to the authenticated stream
    bool authenticated = false;
    bool saved = false;
    DeviceSshSession session;

    EditionSession(DeviceSshValues values, HtnEdition edition, const QString& password,
        const QString& deviceAddress = QStringLiteral("http://127.0.0.1"))
        : session(std::move(values), bloc, nullptr)
    {
        const bool sarn = edition == HtnEdition::Sarn;
        AppSetting setting = AppSetting::defaultRecord();
        setting.setCredential(Credential::SshPassword, sarn ? QStringLiteral("wrong") : password);
        setting.setCredential(Credential::SarnSshPassword, sarn ? password : QStringLiteral("wrong"));
        SettingRecord::instance().save(setting);
        bloc.authenticated.listen(&context, [this](bool value) {
            authenticated = value;
            logins << value;
        });
        bloc.response.listen(&context, [this](const QString& text) { responses << text; });
        bloc.saved.listen(&context, [this](bool value) { saved = value; });
        session.initTerminalSSH(deviceAddress);
    }
    ~EditionSession() { session.close(); }
};

// Calls `onCall` as each queued call reaches `target`, before the target runs it. Queued calls
// come from the event loop only, never from inside the target's own code.
class QueuedCallWatch : public QObject {
public:
    QueuedCallWatch(QObject* target, std::function<void()> onCall)
        : m_onCall(std::move(onCall))
    {
        target->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            m_onCall();
        return false;
    }

private:
    std::function<void()> m_onCall;
};

} // namespace

Q_DECLARE_METATYPE(HtnEdition)

class TestEditionSsh : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (const QString why = SshdFixture::skipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        sshd = std::make_unique<SshdFixture>();
        QVERIFY(sshd->useRecordingShell());
        QVERIFY2(sshd->start(), qPrintable(sshd->error()));
        SshClient::setUserNameForTests(sshd->user());
        device_ssh::testing::setTarget(QString(), sshd->port());
    }

    void cleanupTestCase()
    {
        device_ssh::testing::setTarget(QString(), 0);
        SshClient::setUserNameForTests(QString());
    }

    void init()
    {
        sshd->resetShell();
        sshd->setShellAnswer(QStringLiteral("tarnp_info -u "), kSaved);
        sshd->setShellAnswer(QStringLiteral("docker exec -it openwrt tarnp_info -u "), kSaved);
        sshd->setShellAnswer(QStringLiteral("echo"), "plain\n");
    }

    void saveCommandPerEdition_data()
    {
        QTest::addColumn<HtnEdition>("edition");
        QTest::addColumn<bool>("pty");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<QString>("output");

        const QString saved = QString::fromUtf8(kSaved);
        QTest::newRow("Brask") << HtnEdition::Brask << false << "tarnp_info -u dorvik" << false << saved;
        QTest::newRow("Obel") << HtnEdition::Obel << false << "tarnp_info -u dorvik" << false << saved;
        // The terminal ends lines with "\r\n"; the dialog gets plain line breaks.
        QTest::newRow("Sarn") << HtnEdition::Sarn << true << "docker exec -it openwrt tarnp_info -u dorvik"
                              << true << saved;
        // Why the flag is there: the same command on a plain exec channel is refused.
        QTest::newRow("Sarn without a terminal")
            << HtnEdition::Sarn << false << "docker exec -it openwrt tarnp_info -u dorvik" << false
            << "the input device is not a TTY\n";
    }

    void saveCommandPerEdition()
    {
        QFETCH(HtnEdition, edition);
        QFETCH(bool, pty);
        QFETCH(QString, command);
        QFETCH(bool, terminal);
        QFETCH(QString, output);

        DeviceSshValues values = htn::sshValues(edition);
        QCOMPARE(values.savePty, edition == HtnEdition::Sarn);
        values.savePty = pty;
        const bool sarn = edition == HtnEdition::Sarn;
        DebugLogCapture log;
        EditionSession s(values, edition, sshd->password());
        QTRY_VERIFY_WITH_TIMEOUT(s.authenticated, 15'000);

        QVERIFY(s.session.sendSaveInfo(QStringLiteral("dorvik")));
        QTRY_COMPARE_WITH_TIMEOUT(s.responses.size(), 1, 15'000);
        QCOMPARE(s.responses.first(), output);
        QCOMPARE(s.saved, output.contains(QLatin1String("Delete")));
        QCOMPARE(sshd->shellCalls().size(), 1);
        QCOMPARE(sshd->shellCalls().first().command, command);
        QCOMPARE(sshd->shellCalls().first().terminal, terminal);

        // Sarn logs the connection and not the output; the others log the output.
        QCOMPARE(log.contains(QStringLiteral("initTerminalSSH")), sarn);
        QCOMPARE(log.anyStartsWith(QStringLiteral("123213 ")), !sarn);
        QVERIFY(log.contains(QStringLiteral("sendCommandTerminalSsh: ") + command));

        // Only the save command gets a terminal: a free command and the clock check do not.
        s.session.sendCommandTerminalSsh(QStringLiteral("echo hi"));
        QTRY_COMPARE_WITH_TIMEOUT(s.responses.size(), 2, 15'000);
        QCOMPARE(s.responses.last(), QStringLiteral("plain\n"));
        QCOMPARE(sshd->shellCalls().last().terminal, false);
    }

    void unreadableSaveOutputSaysSo_data()
    {
        QTest::addColumn<HtnEdition>("edition");
        QTest::addColumn<QString>("command");
        QTest::newRow("Brask") << HtnEdition::Brask << "tarnp_info -u dorvik";
        QTest::newRow("Obel") << HtnEdition::Obel << "tarnp_info -u dorvik";
        QTest::newRow("Sarn, on its terminal")
            << HtnEdition::Sarn << "docker exec -it openwrt tarnp_info -u dorvik";
    }

    // A save that ran and printed bytes that are not UTF-8: the output box says the output could
    // not be read, one log line names the command, and the "Delete" among the bytes sets no flag.
    void unreadableSaveOutputSaysSo()
    {
        QFETCH(HtnEdition, edition);
        QFETCH(QString, command);
        sshd->setShellAnswer(command, "Delete old identity: \xff\r\n");
        DebugLogCapture log;
        EditionSession s(htn::sshValues(edition), edition, sshd->password());
        QTRY_VERIFY_WITH_TIMEOUT(s.authenticated, 15'000);

        QVERIFY(s.session.sendSaveInfo(QStringLiteral("dorvik")));
        QTRY_COMPARE_WITH_TIMEOUT(s.responses.size(), 1, 15'000);
        QCOMPARE(s.responses.first(),
            QStringLiteral("Lệnh đã chạy nhưng không đọc được kết quả (không phải UTF-8)"));
        QCOMPARE(sshd->shellCalls().size(), 1);
        QCOMPARE(sshd->shellCalls().first().command, command);
        QCOMPARE(log.lines().filter(QStringLiteral("UTF-8")),
            QStringList { QStringLiteral("ssh output is not UTF-8: ") + command });
        QVERIFY(!log.anyStartsWith(QStringLiteral("123213 ")));
        QVERIFY(!s.saved);
        QVERIFY(s.bloc.messages.isEmpty());
    }

    void aReplacedClientsSaveSaysNothing_data()
    {
        QTest::addColumn<bool>("ran"); // whether the save ran before its client was replaced
        // The waiter has the output, the session has not resumed on it yet.
        QTest::newRow("it ends as a start replaces its client") << true;
        QTest::newRow("it waits for the login when replaced") << false;
    }

    // A save whose client a new start replaces belongs to the device before: neither its output,
    // "Delete" and all, nor its failure (its channel ends "closed") reaches the streams, while the
    // new session's output does.
    void aReplacedClientsSaveSaysNothing()
    {
        QFETCH(bool, ran);
        EditionSession s(htn::sshValues(HtnEdition::Brask), HtnEdition::Brask, sshd->password());
        if (ran)
            QTRY_VERIFY_WITH_TIMEOUT(s.authenticated, 15'000);
        QPointer<SshClient> first = s.session.current();
        QVERIFY(s.session.sendSaveInfo(QStringLiteral("dorvik")));
        const auto replace = [&s] { s.session.initTerminalSSH(QStringLiteral("http://127.0.0.1")); };
        if (ran) {
            const QList<SshChannel*> channels = first->findChildren<SshChannel*>();
            QCOMPARE(channels.size(), 1);
            bool replaced = false;
            // Connected after the client's own run() handler, so it runs once the waiter has completed.
            connect(channels.first(), &SshChannel::finished, &s.context, [&] {
                replace();
                replaced = true;
            });
            QTRY_VERIFY_WITH_TIMEOUT(replaced, 15'000);
        } else {
            replace();
        }
        QVERIFY(s.session.current() && s.session.current() != first);

        s.session.sendCommandTerminalSsh(QStringLiteral("echo hi"));
        QTRY_COMPARE_WITH_TIMEOUT(s.responses, QStringList { QStringLiteral("plain\n") }, 15'000);
        QCOMPARE(s.logins, QList<bool>(ran ? 2 : 1, true));
        QVERIFY(!s.saved);
        QCOMPARE(sshd->shellCalls().size(), ran ? 2 : 1);
        QCOMPARE(sshd->shellCalls().first().command,
            ran ? QStringLiteral("tarnp_info -u dorvik") : QStringLiteral("echo hi"));
        QTRY_VERIFY(!first);
    }

    // A first start fails at once (an address without a host: its failure is already posted) and
    // a second, to sshd, replaces it in the same turn. The replaced client says nothing: the
    // second stays current and logs in, no toast, no "Exception log: " line.
    void aReplacedStartsFailureStaysOutOfTheSession()
    {
        DebugLogCapture log;
        EditionSession s(htn::sshValues(HtnEdition::Brask), HtnEdition::Brask, sshd->password(),
            QStringLiteral("127.0.0.2")); // no scheme: QUrl sees a path, no host
        QPointer<SshClient> first = s.session.current();
        QVERIFY(first);
        s.session.initTerminalSSH(QStringLiteral("http://127.0.0.1"));
        QPointer<SshClient> second = s.session.current();
        QVERIFY(second && second != first);

        QTRY_VERIFY_WITH_TIMEOUT(s.authenticated, 15'000);
        QCOMPARE(s.logins, QList<bool> { true });
        QCOMPARE(s.session.current(), second.data());
        QVERIFY(s.bloc.messages.isEmpty());
        QVERIFY(!log.anyStartsWith(QStringLiteral("Exception log: ")));
        QTRY_VERIFY(!first);
    }

    // The first client has logged in and its report is posted, not yet delivered, when a second
    // start replaces it. The report still arrives, and stays out of the session: the bloc sees one
    // login, the second client's.
    void aReplacedClientsPostedLoginStaysOutOfTheSession()
    {
        EditionSession s(htn::sshValues(HtnEdition::Brask), HtnEdition::Brask, sshd->password());
        QPointer<SshClient> first = s.session.current();
        QVERIFY(first);
        // Connected after the session's own handler: set once the report has gone through it.
        bool reported = false;
        connect(first, &SshClient::authenticated, &s.context, [&reported] { reported = true; });
        QPointer<SshClient> second;
        bool reportedBeforeReplace = false;
        // The client posts its report in the step that logs it in; the report is itself a queued
        // call, so at the latest it is seen here just before it runs.
        QueuedCallWatch watch(first, [&] {
            if (second || !first->isAuthenticated())
                return;
            reportedBeforeReplace = reported;
            s.session.initTerminalSSH(QStringLiteral("http://127.0.0.1"));
            second = s.session.current();
        });
        QTRY_VERIFY_WITH_TIMEOUT(second, 15'000);
        QVERIFY(second != first);
        QVERIFY(!reportedBeforeReplace);
        QTRY_VERIFY(reported);

        // The answer comes after the second client's login has reached the streams.
        s.session.sendCommandTerminalSsh(QStringLiteral("echo hi"));
        QTRY_COMPARE_WITH_TIMEOUT(s.responses, QStringList { QStringLiteral("plain\n") }, 15'000);
        QCOMPARE(s.logins, QList<bool> { true });
        QCOMPARE(s.session.current(), second.data());
        QVERIFY(s.bloc.messages.isEmpty());
        QTRY_VERIFY(!first);
    }

    // The login was refused: the save says the session failed, while a free command and the clock
    // check leave the box alone and no toast shows. The save goes last; the others' answers would
    // have come before its.
    void onlyTheSaveSaysARefusedLoginFailed()
    {
        EditionSession s(htn::sshValues(HtnEdition::Brask), HtnEdition::Brask, QStringLiteral("wrong"));
        QTRY_VERIFY_WITH_TIMEOUT(
            s.session.current() && s.session.current()->state() == SshClient::State::Failed, 15'000);
        s.session.sendCommandTerminalSsh(QStringLiteral("echo hi"));
        s.session.sendCommandTerminalSshCheckTime();
        QVERIFY(s.session.sendSaveInfo(QStringLiteral("dorvik")));
        QTRY_COMPARE_WITH_TIMEOUT(s.responses, QStringList { QStringLiteral("ssh not connect") }, 15'000);
        QVERIFY(s.logins.isEmpty());
        QVERIFY(s.bloc.messages.isEmpty());
        QVERIFY(!s.saved);
        QVERIFY(sshd->shellCalls().isEmpty());
    }

private:
    std::unique_ptr<SshdFixture> sshd;
};

QTEST_GUILESS_MAIN(TestEditionSsh)
#include "test_edition_ssh.moc"
