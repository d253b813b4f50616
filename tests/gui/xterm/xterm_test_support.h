#pragma once

// What both terminal-page suites need around the sshd fixture.

#include "entity/app_setting.h"
#include "fakes/sshd_fixture.h"
#include "page/xterm/terminal_session.h"
#include "widgets/terminal_widget.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace xterm_test {

// A directory the fixture's unprivileged test user can read and write (scripts, logs, markers).
inline std::unique_ptr<QTemporaryDir> sharedDirectory()
{
    auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tarn-xterm-XXXXXX"));
    QFile::setPermissions(dir->path(), QFileDevice::Permissions(0x7777));
    return dir;
}

// Every line of the terminal's screen, top to bottom, joined by line feeds.
inline QString screenText(TerminalWidget* terminal)
{
    terminal->processPendingOutput();
    QStringList lines;
    for (int row = 0; row < terminal->rows(); ++row)
        lines << terminal->lineText(row);
    return lines.join(QLatin1Char('\n'));
}

// How many clients have left sshd (a connection stays up after its shell ends until the client
// goes): by a disconnect message, by closing the TCP connection, or by a reset or a failed write
// (a client that closes with output still unread, as on a loaded machine).
inline int disconnects(SshdFixture& sshd)
{
    static const QRegularExpression left(QStringLiteral("Received disconnect from|Connection closed by|"
                                                        "Connection reset by \\d|Read error from remote host|"
                                                        "Connection from \\S+ port \\d+: "));
    return int(sshd.log().count(left));
}

// The connections sshd has taken and not yet seen end, by client address and port.
inline QSet<QString> openConnections(SshdFixture& sshd)
{
    static const QRegularExpression event(
        QStringLiteral("Connection from (?<opened>\\S+ port \\d+) on |"
                       "(?:Received disconnect from|Connection closed by|Connection reset by|"
                       "Read error from remote host|Disconnected from|Connection from)[^\\n]*? "
                       "(?<ended>\\d+\\.\\d+\\.\\d+\\.\\d+ port \\d+)"));
    QSet<QString> open;
    for (auto it = event.globalMatch(sshd.log()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.hasCaptured(QStringLiteral("opened")))
            open.insert(m.captured(QStringLiteral("opened")));
        else
            open.remove(m.captured(QStringLiteral("ended")));
    }
    return open;
}

// Waits until no terminal session outlives its page and sshd has seen every connection end. A
// case's end waits for it, so that what the next case reads of sshd (its disconnects, or what its
// shells log) comes of that case's own sessions, however late a leaving session is.
inline bool waitForQuiet(SshdFixture& sshd, int timeoutMs = 15'000)
{
    return QTest::qWaitFor(
        [&] {
            return QCoreApplication::instance()->findChildren<TerminalSession*>().isEmpty()
                && openConnections(sshd).isEmpty();
        },
        timeoutMs);
}

// The settings record with this device SSH password (none at all for a null text).
inline void storeSshPassword(const QString& password)
{
    AppSetting setting = AppSetting::defaultRecord();
    if (!password.isNull())
        setting.setCredential(Credential::SshPassword, password);
    app_setting::save(setting);
}

inline bool waitForShell(TerminalSession* session, int timeoutMs = 15'000)
{
    return QTest::qWaitFor([&] { return session && session->isShellOpen(); }, timeoutMs);
}

} // namespace xterm_test
