// 10 MB of shell output ("cat" of a file over a pseudo-terminal) through SshClient into the
// terminal widget, beside OpenSSH's ssh + cat into /dev/null against the same sshd in the same
// run. Also measures the longest gap of the event loop while the widget takes the output in.
// Needs root (the sshd fixture). Prints medians of a few runs and the ratio.

#include "fakes/sshd_fixture.h"
#include "fakes/test_env.h"
#include "platform/ssh_client.h"
#include "widgets/terminal_widget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 kOutputBytes = 10 * 1024 * 1024;
// Odd, so the median is a figure that was really measured.
constexpr int kRuns = 3;

// Takes a copy because sorting reorders it. Needs at least one value; for three runs it picks
// index 1, the middle one.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Shell-like output: listing lines with a colour here and there.
QByteArray makeOutput()
{
    QByteArray out;
    // The loop stops at the first line that reaches kOutputBytes, so the text overshoots by less
    // than one line; the 256 spare bytes hold that without a reallocation.
    out.reserve(kOutputBytes + 256);
    for (int i = 0; out.size() < kOutputBytes; ++i) {
        if (i % 7 == 0)
            out += "\x1b[1;34m";
        // The size column runs from 1000 to 9999 and then wraps (i = 9000 gives 1000 again), so it
        // stays four digits wide.
        out += "-rw-r--r-- 1 root root " + QByteArray::number(1000 + i % 9000) + " Dec 15 08:00 file-"
            + QByteArray::number(i) + ".log";
        if (i % 7 == 0)
            out += "\x1b[0m";
        out += " some more text to fill the line\n";
    }
    return out;
}

// A run that fails to log in comes back with all zeros, and main() stops on its byte count.
struct OursResult {
    double totalMs = 0; // connect, log in, cat, everything painted
    double transferMs = 0; // from the command's request to the last byte painted
    qint64 maxGapMs = 0; // the longest the event loop went without running a timer
    qint64 bytes = 0;
};

// Builds a new widget and client for each run, so every total pays for its own connection and
// login. The widget is made and shown before the clock starts.
OursResult runOurs(const SshdFixture& sshd, const QString& file)
{
    OursResult result;
    TerminalWidget terminal;
    terminal.resize(terminal.sizeHint());
    terminal.show();

    QElapsedTimer total;
    total.start();
    SshClient client(
        QStringLiteral("127.0.0.1"), [&] { return sshd.password(); }, nullptr, sshd.port());
    // Has to be listening before connectToHost(), or an early signal could be missed.
    QSignalSpy authenticated(&client, &SshClient::authenticated);
    client.connectToHost();
    if (!authenticated.wait(15'000)) {
        std::fprintf(stderr, "login failed\n");
        return result;
    }

    QElapsedTimer loopClock;
    qint64 lastTick = 0;
    QTimer ticker;
    // Gaps include this interval, so an idle loop reads about 5 ms, not 0. Ticks at 5, 10 and 42
    // ms give gaps of 5, 5 and 32, and 32 is kept.
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = loopClock.elapsed();
        result.maxGapMs = std::max(result.maxGapMs, now - lastTick);
        lastTick = now;
    });

    QElapsedTimer transfer;
    transfer.start();
    // Started right beside the ticker, since lastTick begins at 0 and the first gap is counted
    // from here.
    loopClock.start();
    ticker.start();
    SshChannel* cat = client.exec(QStringLiteral("cat ") + file, true);
    bool ended = false;
    QObject::connect(cat, &SshChannel::output, &terminal, [&](const QByteArray& data, bool) {
        result.bytes += data.size();
        terminal.feed(data);
    });
    QObject::connect(cat, &SshChannel::finished, [&] { ended = true; });
    // Ends the wait as well, or a failed command would keep the loop below running.
    QObject::connect(cat, &SshChannel::failed, [&](const QString& why) {
        std::fprintf(stderr, "cat failed: %s\n", qPrintable(why));
        ended = true;
    });
    const int paintsBefore = terminal.paintCount();
    // The command can finish while the widget still holds output, so both conditions have to
    // clear.
    while (!ended || terminal.hasPendingOutput())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The last frame painted.
    const int paintsAtEnd = terminal.paintCount();
    // Having no pending output doesn't yet mean it has been drawn, so this waits for the paint
    // count to move once more. It relies on the widget painting again after its last output.
    while (terminal.paintCount() == paintsAtEnd)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    result.transferMs = transfer.nsecsElapsed() / 1e6;
    result.totalMs = total.nsecsElapsed() / 1e6;
    ticker.stop();
    std::fprintf(
        stdout, "    ours: %lld bytes, %d paints\n", result.bytes, terminal.paintCount() - paintsBefore);
    return result;
}

// Times the whole life of the ssh process, login included, which is what totalMs is set against.
double runOpenSsh(const SshdFixture& sshd, const QString& file, const QString& askpass)
{
    QProcess ssh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SSH_ASKPASS"), askpass);
    // Makes ssh ask the helper script for the password even when it has a terminal to prompt on.
    env.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
    ssh.setProcessEnvironment(env);
    ssh.setStandardOutputFile(QProcess::nullDevice());
    ssh.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    // No configuration file is read and no known-hosts entry is kept, so the user's own setup
    // can't sway the run. The doubled -t forces a pseudo-terminal although stdin is /dev/null; a
    // single one would not.
    ssh.start(QStringLiteral("ssh"),
        { QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-tt"), QStringLiteral("-p"),
            QString::number(sshd.port()), QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"),
            QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/dev/null"), QStringLiteral("-o"),
            QStringLiteral("PreferredAuthentications=password"), QStringLiteral("-o"),
            QStringLiteral("LogLevel=ERROR"), sshd.user() + QStringLiteral("@127.0.0.1"),
            QStringLiteral("cat ") + file });
    ssh.waitForFinished(120'000);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (ssh.exitCode() != 0)
        std::fprintf(
            stderr, "ssh exited with %d: %s\n", ssh.exitCode(), ssh.readAllStandardError().constData());
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin on construction. A platform
    // set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestHome home;
    if (const QString why = SshdFixture::skipReason(); !why.isEmpty()) {
        std::fprintf(stderr, "skipped: %s\n", qPrintable(why));
        return 0;
    }
    SshdFixture sshd;
    if (!sshd.start()) {
        std::fprintf(stderr, "sshd: %s\n", qPrintable(sshd.error()));
        return 1;
    }
    // SshClient's constructor is given no user name, so this has to be set before the first run.
    SshClient::setUserNameForTests(sshd.user());

    // Readable by the test user: outside the fixture's private directory.
    QTemporaryDir data;
    // QTemporaryDir creates its directory for the owner alone; without the execute bit for others,
    // cat could not reach the file inside.
    QFile::setPermissions(data.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther);
    const QString file = data.path() + QStringLiteral("/output.txt");
    {
        // The block closes the file, and so flushes it, before any run reads it.
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write(makeOutput());
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    const QString askpass = sshd.directory() + QStringLiteral("/askpass.sh");
    {
        // Closed at the end of the block: Linux refuses to execute a file that is still open for
        // writing.
        QFile script(askpass);
        if (!script.open(QIODevice::WriteOnly))
            return 1;
        // The password sits inside single quotes, so it must not contain one itself.
        script.write("#!/bin/sh\nprintf '%s\\n' '" + sshd.password().toUtf8() + "'\n");
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QList<double> oursTotal, oursTransfer, openssh;
    qint64 worstGap = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The two sides alternate, so a slow spell of the machine tends to fall on both.
        openssh << runOpenSsh(sshd, file, askpass);
        const OursResult ours = runOurs(sshd, file);
        // A lower bound, not an exact match: the text overshoots slightly, and a pseudo-terminal
        // usually turns each "\n" into "\r\n".
        if (ours.bytes < kOutputBytes) {
            std::fprintf(stderr, "only %lld bytes arrived\n", ours.bytes);
            return 1;
        }
        oursTotal << ours.totalMs;
        oursTransfer << ours.transferMs;
        // The worst of all runs, not a median, so a single stall still shows.
        worstGap = std::max(worstGap, ours.maxGapMs);
        std::fprintf(stdout,
            "run %d: ssh+cat>/dev/null %.0f ms; widget %.0f ms (transfer %.0f ms), longest loop gap %lld "
            "ms\n",
            run + 1, openssh.last(), ours.totalMs, ours.transferMs, ours.maxGapMs);
    }
    // Compares totals because both contain connecting and logging in. Medians of 900 and 400 ms
    // would give 2.25. The target is only printed; missing it doesn't change the exit code.
    const double ratio = median(oursTotal) / median(openssh);
    std::fprintf(stdout,
        "terminal: 10 MB over a PTY, median of %d: ssh+cat>/dev/null %.0f ms, SshClient+TerminalWidget %.0f "
        "ms "
        "(transfer alone %.0f ms); ratio %.2f (target <= 3); longest event-loop gap %lld ms\n",
        kRuns, median(openssh), median(oursTotal), median(oursTransfer), ratio, worstGap);
    return 0;
}
