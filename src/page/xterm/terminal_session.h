#pragma once

#include "platform/ssh_client.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <functional>

class QHBoxLayout;
class QTimer;
class QWidget;
class TerminalWidget;

// The SSH side of the terminal pages: logs in as "root" to the device, opens a shell on a
// pseudo-terminal at the terminal view's size and wires the two together. It outlives its page:
// when the page goes, exitPage() ends the shell and closes the client, then the session deletes
// itself, so no root shell stays open behind the window.
class TerminalSession : public QObject {
    Q_OBJECT
public:
    // Gets each decoded piece of the shell's standard output before the terminal shows it, and
    // returns the commands to send in reply.
    using OutputWatcher = std::function<QStringList(const QString& piece)>;

    static constexpr int exitGraceMs = 3000;

    TerminalSession(const QString& deviceIp, TerminalWidget* terminal);
    ~TerminalSession() override;

    void setOutputWatcher(OutputWatcher watcher) { m_watcher = std::move(watcher); }

    // The connection sequence; it goes on from the event loop.
    void initTerminal();
    // Writes a command (UTF-8) to the shell; nothing is sent before the shell is open or after it ended.
    void send(const QString& text);
    bool isShellOpen() const;

    // The leaving sequence: sends `lastCommands` and "exit\n" to an open shell, closes the client
    // when the shell has ended or after exitGraceMs at the latest (at once without a shell), and
    // deletes the session.
    void exitPage(const QStringList& lastCommands = {});

    SshClient* sshClient() const { return m_sshClient; }
    SshChannel* sshSession() const { return m_sshSession; }

    // Sends every session to this host and port in place of the page's address and port 22, so
    // tests never reach a real device. An empty host restores the normal target.
    static void setTargetForTests(const QString& host, int port);

signals:
    void shellOpened();
    void shellEnded();

private:
    void openShell();
    void onShellStarted();
    void onOutput(const QByteArray& data, bool isStderr);
    void onShellEnded(const QString& why);
    void finishLeaving();

    QString m_deviceIp;
    QPointer<TerminalWidget> m_terminal;
    SshClient* m_sshClient = nullptr;
    QPointer<SshChannel> m_sshSession;
    int m_requestedColumns = 0;
    int m_requestedRows = 0;
    bool m_shellOpen = false;
    bool m_leaving = false;
    OutputWatcher m_watcher;
    QStringDecoder m_stdout { QStringDecoder::Utf8 };
    QStringDecoder m_stderr { QStringDecoder::Utf8 };
    bool m_stdoutErrorLogged = false;
    bool m_stderrErrorLogged = false;
    QTimer* m_exitTimer = nullptr;
};

namespace xterm {

// The dark title bar of the terminal pages: a white back arrow that runs `beforeLeaving` and goes
// home, then a row the caller may fill with its own buttons (`actions`).
QWidget* titleBar(QWidget* page, std::function<void()> beforeLeaving = {}, QHBoxLayout** actions = nullptr);

} // namespace xterm
