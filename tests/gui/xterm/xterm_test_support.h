#pragma once

// What both terminal-page suites need around the sshd fixture.

#include "entity/app_setting.h"
#include "fakes/sshd_fixture.h"
#include "page/xterm/terminal_session.h"
#include "widgets/terminal_widget.h"

#include <QFile>
#include <QRegularExpression>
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
// goes): by a disconnect message, or by closing the TCP connection.
inline int disconnects(SshdFixture& sshd)
{
    static const QRegularExpression left(QStringLiteral("Received disconnect from|Connection closed by"));
    return int(sshd.log().count(left));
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
