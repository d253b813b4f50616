/*
 * Runs a real sshd as a child process for tests that log in with a password. start() makes sure
 * that the shared test user exists, generates a host key if there is none, writes the
 * configuration and waits for sshd to report that it listens. The user and its password outlast
 * the fixture, while the key and configuration live in its temporary directory.
 * useRecordingShell() adds a forced command, a shell script that talks to the fixture through
 * files: it reads answers from one directory and appends each command to a record that
 * shellCalls() parses.
 */
#include "fakes/sshd_fixture.h"

#include "platform/trust_prompt.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

#include <unistd.h>

namespace {

const QString kUser = QStringLiteral("tarnsshtest");
// sshd executes itself again for connections and insists on being started by an absolute path.
const QString kSshd = QStringLiteral("/usr/sbin/sshd");
// The test user's password is random, made once per machine and kept root-only, so parallel
// suites share it instead of racing to change it.
const QString kStateDir = QStringLiteral("/tmp/tarn-sshd-fixture");

// Feeds input to the tool and collects its standard output and error together. output is filled
// for a failed tool too, so callers can put it in their message, but stays untouched when the
// program cannot be started.
bool runTool(
    const QString& program, const QStringList& args, const QByteArray& input = {}, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10'000))
        return false;
    if (!input.isEmpty())
        process.write(input);
    // Closing the channel gives a tool that reads to the end of its input, as chpasswd does, that
    // end.
    process.closeWriteChannel();
    process.waitForFinished(30'000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

quint16 freePort(const QString& address)
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(address), 0))
        return 0;
    return probe.serverPort();
}

} // namespace

SshdFixture::SshdFixture() = default;

SshdFixture::~SshdFixture()
{
    stop();
}

QString SshdFixture::skipReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("the sshd fixture needs root (it creates a test user and runs sshd)");
    if (!QFile::exists(kSshd))
        return QStringLiteral("no %1 on this machine").arg(kSshd);
    return {};
}

QString SshdFixture::user() const
{
    return kUser;
}

// Leaves m_password holding a password the system accepts for the test user. The lock spans the
// check, the creation and the storing, so of several processes starting together one creates the
// user and the others read its result.
bool SshdFixture::ensureUser()
{
    QDir().mkpath(kStateDir);
    QFile::setPermissions(
        kStateDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QLockFile lock(kStateDir + QStringLiteral("/user.lock"));
    if (!lock.lock()) {
        m_error = QStringLiteral("cannot lock the test user");
        return false;
    }
    QFile stored(kStateDir + QStringLiteral("/password"));
    const bool userExists = runTool(QStringLiteral("id"), { QStringLiteral("-u"), kUser });
    // The stored password counts only while the user exists; if the account was removed, a new one
    // is set below.
    if (userExists && stored.open(QIODevice::ReadOnly)) {
        m_password = QString::fromUtf8(stored.readAll().trimmed());
        if (!m_password.isEmpty())
            return true;
    }
    QString output;
    if (!userExists
        && !runTool(QStringLiteral("useradd"),
            { QStringLiteral("-m"), QStringLiteral("-s"), QStringLiteral("/bin/sh"), kUser }, {}, &output)) {
        m_error = QStringLiteral("useradd failed: ") + output;
        return false;
    }
    // 57 characters, without the easily confused l, I, O, 0 and 1. sizeof also counts the
    // terminating zero, hence the minus one: bounded(57) yields 0 to 56.
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < 24; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    if (!runTool(QStringLiteral("chpasswd"), {},
            (kUser + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8(), &output)) {
        m_error = QStringLiteral("chpasswd failed: ") + output;
        return false;
    }
    // Written only after chpasswd succeeded, so a rejected password is never stored.
    if (!stored.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("cannot keep the test password");
        return false;
    }
    stored.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // stored is declared after lock and so destroyed before it: the password is flushed to disk
    // before another process can get the lock and read it.
    stored.write(password.toUtf8());
    m_password = password;
    return true;
}

bool SshdFixture::generateHostKey()
{
    const QString key = m_dir.path() + QStringLiteral("/host_key");
    // ssh-keygen asks before it overwrites a key, and runTool() gives it no answer, so the old
    // pair has to go first.
    QFile::remove(key);
    QFile::remove(key + QStringLiteral(".pub"));
    QString output;
    if (!runTool(QStringLiteral("ssh-keygen"),
            { QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                QString(), QStringLiteral("-C"), QStringLiteral("tarn-test-%1").arg(++m_keyGeneration),
                QStringLiteral("-f"), key },
            {}, &output)) {
        m_error = QStringLiteral("ssh-keygen failed: ") + output;
        return false;
    }
    return true;
}

// The .pub file holds the key type, the key in base64 and a comment, parted by spaces. The
// fingerprint is taken over the decoded second field; without a readable key file the result is
// empty.
QString SshdFixture::hostKeyFingerprint() const
{
    QFile pub(m_dir.path() + QStringLiteral("/host_key.pub"));
    if (!pub.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = pub.readAll().trimmed().split(' ');
    return fields.size() >= 2 ? trust_prompt::sha256Fingerprint(QByteArray::fromBase64(fields[1]))
                              : QString();
}

bool SshdFixture::writeConfig()
{
    QFile config(m_dir.path() + QStringLiteral("/sshd_config"));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Password login is the one method left on. The first arg() fills %1; the second call then
    // maps its three values to the lowest markers left: the directory to %2, the user to %3, the
    // address to %4.
    const QString text = QStringLiteral("Port %1\n"
                                        "ListenAddress %4\n"
                                        "HostKey %2/host_key\n"
                                        "PidFile %2/sshd.pid\n"
                                        "AllowUsers %3\n"
                                        "PermitRootLogin no\n"
                                        "PasswordAuthentication yes\n"
                                        "KbdInteractiveAuthentication no\n"
                                        "PubkeyAuthentication no\n"
                                        "AuthorizedKeysFile none\n"
                                        "UsePAM no\n"
                                        "UseDNS no\n"
                                        "StrictModes no\n"
                                        "PermitTTY yes\n"
                                        "PrintMotd no\n"
                                        "PrintLastLog no\n"
                                        "X11Forwarding no\n"
                                        "AllowTcpForwarding no\n"
                                        "AllowAgentForwarding no\n"
                                        "MaxStartups 50\n"
                                        "MaxSessions 50\n"
                                        "LogLevel DEBUG1\n")
                             .arg(m_port)
                             .arg(m_dir.path(), kUser, m_address);
    config.write(text.toUtf8());
    // Appended after the markers are filled, so a percent sign in the command stays as it is.
    if (!m_forceCommand.isEmpty())
        config.write((QStringLiteral("ForceCommand ") + m_forceCommand + QLatin1Char('\n')).toUtf8());
    return true;
}

bool SshdFixture::start()
{
    m_error.clear();
    if (const QString why = skipReason(); !why.isEmpty()) {
        m_error = why;
        return false;
    }
    if (!m_dir.isValid() || !ensureUser())
        return false;
    QDir().mkpath(QStringLiteral("/run/sshd")); // sshd's privilege separation directory
    // An existing key is kept, so stop() followed by start() presents the same host key.
    if (!QFile::exists(m_dir.path() + QStringLiteral("/host_key")) && !generateHostKey())
        return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The first attempt uses the port of an earlier start, else the preferred port, else a
        // free one; later attempts take free ones. With 22 preferred and occupied, attempt 0 fails
        // on 22 and attempt 1 moves to a free port.
        if (attempt == 0 && m_port == 0 && m_preferredPort != 0)
            m_port = m_preferredPort;
        else if (m_port == 0 || attempt > 0)
            m_port = freePort(m_address);
        if (!writeConfig()) {
            m_error = QStringLiteral("cannot write sshd_config");
            return false;
        }
        m_sshd = std::make_unique<QProcess>();
        m_sshd->setProcessChannelMode(QProcess::MergedChannels);
        // -D keeps sshd in the foreground, so that m_sshd is the server itself, and -e sends its
        // log to standard error, which ends up in m_log.
        m_sshd->start(kSshd,
            { QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                m_dir.path() + QStringLiteral("/sshd_config") });
        m_log.clear();
        // The output can arrive in pieces, so it is gathered in m_log and searched as a whole. The
        // wait also ends when sshd exits, which is why the text is checked again afterwards.
        const bool listening = QTest::qWaitFor(
            [&] {
                m_log += m_sshd->readAll();
                return m_log.contains("Server listening") || m_sshd->state() == QProcess::NotRunning;
            },
            10'000);
        if (listening && m_log.contains("Server listening"))
            return true;
        m_error = QStringLiteral("sshd did not start: ") + QString::fromLocal8Bit(m_log);
        stop();
    }
    return false;
}

// Asks with SIGTERM first and kills after five seconds. The last wait returns at once if sshd has
// already ended. m_port and the host key are kept for the next start().
void SshdFixture::stop()
{
    if (!m_sshd)
        return;
    if (m_sshd->state() != QProcess::NotRunning) {
        m_sshd->terminate();
        if (!m_sshd->waitForFinished(5'000))
            m_sshd->kill();
        m_sshd->waitForFinished(5'000);
    }
    m_sshd.reset();
}

// m_port survives stop(), so start() tries the same port first and a client meets a different key
// at an address it knows.
bool SshdFixture::restartWithNewHostKey()
{
    stop();
    if (!generateHostKey())
        return false;
    return start();
}

// Adds what QProcess has buffered since the last read, then returns the whole text since the last
// launch. After stop() it still returns what was gathered before.
QString SshdFixture::log()
{
    if (m_sshd)
        m_log += m_sshd->readAll();
    return QString::fromLocal8Bit(m_log);
}

namespace {

// Mode 0705. Files made here belong to root, so the test user falls under the "other" bits: it may
// enter and read, but not create files.
constexpr QFileDevice::Permissions kShared = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther;

// The test user runs the shell: it reads the answers and appends to the record.
bool writeShared(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(bytes);
    file.close();
    return file.setPermissions(permissions);
}

} // namespace

// Call before start(), which writes the forced command into the configuration. The script gets a
// directory of its own, opened to the test user, so that m_dir with the host key keeps its
// permissions.
bool SshdFixture::useRecordingShell()
{
    m_shellDir = std::make_unique<QTemporaryDir>();
    const QString dir = m_shellDir->path();
    if (!m_shellDir->isValid() || !QFile::setPermissions(dir, kShared)
        || !QDir(dir).mkdir(QStringLiteral("answers"))
        || !QFile::setPermissions(dir + QStringLiteral("/answers"), kShared))
        return false;
    // sshd passes the client's command in SSH_ORIGINAL_COMMAND. It is recorded before the terminal
    // check, so refused commands show up in shellCalls() too. With answers for "docker" and
    // "docker ps", the command "docker ps -a" gets the second, as 9 characters beat 6. bestlen
    // starts at -1 so that even an empty prefix can match, as a default. arg() replaces only %1;
    // the other percent signs have no digit after them and reach the shell unchanged.
    const QByteArray script = QStringLiteral(
        "#!/bin/sh\n"
        "cmd=\"$SSH_ORIGINAL_COMMAND\"\n"
        "if [ -t 0 ]; then tty=1; else tty=0; fi\n"
        "printf '%s %s\\n' \"$tty\" \"$cmd\" >> %1/calls\n"
        "case \"$cmd\" in\n"
        "  'docker exec -it'*)\n"
        "    if [ \"$tty\" = 0 ]; then echo 'the input device is not a TTY' >&2; exit 1; fi ;;\n"
        "esac\n"
        "best=; bestlen=-1\n"
        "for p in %1/answers/*.prefix; do\n"
        "  [ -e \"$p\" ] || continue\n"
        "  prefix=$(cat \"$p\")\n"
        "  case \"$cmd\" in\n"
        "    \"$prefix\"*) if [ ${#prefix} -gt $bestlen ]; then best=\"${p%.prefix}.out\"; "
        "bestlen=${#prefix}; fi ;;\n"
        "  esac\n"
        "done\n"
        "[ -n \"$best\" ] && cat \"$best\"\n"
        "exit 0\n")
                                  .arg(dir)
                                  .toUtf8();
    if (!writeShared(dir + QStringLiteral("/shell.sh"), script, kShared))
        return false;
    // Creates the empty record file, which the test user may append to but could not create in
    // this directory itself.
    resetShell();
    setForceCommand(dir + QStringLiteral("/shell.sh"));
    return true;
}

// Works while sshd runs, as the script reads the files anew for each command. Does nothing before
// useRecordingShell().
void SshdFixture::setShellAnswer(const QString& commandPrefix, const QByteArray& output)
{
    if (!m_shellDir)
        return;
    const QString base = m_shellDir->path() + QStringLiteral("/answers/%1").arg(++m_answers);
    const QFileDevice::Permissions readable
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther;
    // The script looks for .prefix files, so the output is written first: a command running
    // meanwhile cannot match a prefix whose answer is not there yet.
    writeShared(base + QStringLiteral(".out"), output, readable);
    writeShared(base + QStringLiteral(".prefix"), commandPrefix.toUtf8(), readable);
}

QList<SshdFixture::ShellCall> SshdFixture::shellCalls() const
{
    QList<ShellCall> calls;
    if (!m_shellDir)
        return calls;
    QFile file(m_shellDir->path() + QStringLiteral("/calls"));
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    // Each line is the terminal flag, a space and the command: "1 docker ps" becomes the command
    // "docker ps" with terminal true. A login without a command leaves just the flag and the
    // space, and is kept as an empty command.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        calls.append({ line.mid(2), line.startsWith(QLatin1Char('1')) });
    return calls;
}

void SshdFixture::resetShell()
{
    if (!m_shellDir)
        return;
    QDir answers(m_shellDir->path() + QStringLiteral("/answers"));
    for (const QString& name : answers.entryList(QDir::Files))
        answers.remove(name);
    // Empties the record and lets others write to it, since the script appends as the test user.
    // m_answers is not set back, so later answers get new file names.
    writeShared(m_shellDir->path() + QStringLiteral("/calls"), {},
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::WriteOther);
}
