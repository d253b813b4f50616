/*
 * Runs one SSH shell for a terminal view and builds the title bar the terminal pages share.
 * initTerminal() starts the client, its authenticated signal leads to openShell(), and from
 * onShellStarted() on, typed keys go to the channel while output comes back through onOutput().
 * exitPage() sets m_leaving, which bars a new connection or shell, and every way out ends in
 * finishLeaving(), which closes the client and schedules the deletion.
 */
#include "page/xterm/terminal_session.h"

#include "platform/debug_log.h"
#include "platform/ssh_client.h"
#include "utils/device_ssh.h"
#include "utils/ssh_password.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"
#include "widgets/router.h"
#include "widgets/terminal_widget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>

// Takes no parent, so the session is not destroyed along with the page's widgets. The page must
// therefore call exitPage(), or nothing here deletes the session.
TerminalSession::TerminalSession(const QString& deviceIp, TerminalWidget* terminal)
    : m_deviceIp(deviceIp)
    , m_terminal(terminal)
{
}

TerminalSession::~TerminalSession() = default;

// An empty host goes on with port 0, whatever port was given. The target is read in
// initTerminal(), so a later call does not move a session that has already started.
void TerminalSession::setTargetForTests(const QString& host, int port)
{
    device_ssh::testing::setTarget(host, host.isEmpty() ? 0 : port);
}

void TerminalSession::initTerminal()
{
    // m_sshClient is not reset after a close, so a session connects once; connecting again takes a
    // new TerminalSession.
    if (m_sshClient || m_leaving)
        return;
    if (m_terminal)
        m_terminal->feedText(QStringLiteral("Connecting...\r\n"));
    const device_ssh::Target target = device_ssh::target(m_deviceIp);
    m_sshClient = new SshClient(target.host, &sshPasswordCallback, this, target.port);
    connect(m_sshClient, &SshClient::tcpConnected, this, [this] {
        if (m_terminal)
            m_terminal->feedText(QStringLiteral("Connected\r\n"));
    });
    connect(m_sshClient, &SshClient::authenticated, this, &TerminalSession::openShell);
    connect(m_sshClient, &SshClient::connectFailed, this,
        [](const QString& error) { debugLog(QStringLiteral("ssh connect failed: ") + error); });
    connect(m_sshClient, &SshClient::loginRefused, this,
        [](const QString& error) { debugLog(QStringLiteral("ssh login failed: ") + error); });
    connect(m_sshClient, &SshClient::hostKeyChanged, this, [](const QString& recorded, const QString& fresh) {
        debugLog(QStringLiteral("ssh host key changed: recorded ") + recorded + QStringLiteral(", presented ")
            + fresh);
    });
    if (m_terminal) {
        // Typed keys and size changes reach the shell only once it is open.
        connect(m_terminal, &TerminalWidget::sendData, this, [this](const QByteArray& bytes) {
            if (isShellOpen())
                m_sshSession->write(bytes);
        });
        connect(m_terminal, &TerminalWidget::sizeChanged, this, [this](int columns, int rows, int, int) {
            // Looser than the test for keys: a channel that exists but has not started yet takes
            // the new size too, and openShell() counts on that.
            if (m_sshSession && !m_sshSession->hasEnded())
                m_sshSession->windowChange(columns, rows);
        });
    }
    // Started only after all the signals are connected, so no early result is missed.
    m_sshClient->connectToHost();
}

void TerminalSession::openShell()
{
    if (m_leaving || m_sshSession)
        return;
    // The view has usually been laid out by now; an earlier size change still reaches the
    // request, since the channel takes it until the pseudo-terminal is asked for.
    const int columns = m_terminal ? m_terminal->columns() : 80;
    // Without a view the shell gets the usual 80 by 24.
    const int rows = m_terminal ? m_terminal->rows() : 24;
    // Kept for onShellStarted(), which compares them with the view's size by then. If 80x24 was
    // asked for and the view has since grown to 120x40, it sends a window change to 120x40.
    m_requestedColumns = columns;
    m_requestedRows = rows;
    m_sshSession = m_sshClient->shell(columns, rows);
    connect(m_sshSession, &SshChannel::started, this, &TerminalSession::onShellStarted);
    connect(m_sshSession, &SshChannel::output, this, &TerminalSession::onOutput);
    connect(m_sshSession, &SshChannel::finished, this,
        [this](int status) { onShellEnded(QStringLiteral("exit status ") + QString::number(status)); });
    connect(m_sshSession, &SshChannel::failed, this, &TerminalSession::onShellEnded);
}

void TerminalSession::onShellStarted()
{
    // Set before shellOpened() is emitted, so that a receiver can call send() straight away.
    m_shellOpen = true;
    if (m_terminal) {
        // Wipes the "Connecting..." and "Connected" lines, so the shell's first output starts at
        // the top left.
        m_terminal->clearBuffer();
        m_terminal->setCursorPosition(0, 0);
        // A size change while the shell was being opened may have come too late for its request.
        if (m_terminal->columns() != m_requestedColumns || m_terminal->rows() != m_requestedRows)
            m_sshSession->windowChange(m_terminal->columns(), m_terminal->rows());
    }
    emit shellOpened();
}

// The flag covers the time from the start signal to the end signal, the pointer turns null if the
// channel is destroyed, and isRunning() asks the channel itself.
bool TerminalSession::isShellOpen() const
{
    return m_shellOpen && m_sshSession && m_sshSession->isRunning();
}

// Text sent while no shell is open is dropped, not queued. No newline is added, so a command must
// bring its own, as "exit\n" does.
void TerminalSession::send(const QString& text)
{
    if (isShellOpen())
        m_sshSession->write(text.toUtf8());
}

void TerminalSession::onOutput(const QByteArray& data, bool isStderr)
{
    // Each stream keeps its own decoder, so a character split between chunks comes out whole and
    // invalid bytes show as U+FFFD without stopping the display.
    QStringDecoder& decoder = isStderr ? m_stderr : m_stdout;
    bool& logged = isStderr ? m_stderrErrorLogged : m_stdoutErrorLogged;
    const QString piece = decoder.decode(data);
    if (decoder.hasError() && !logged) {
        logged = true;
        debugLog(QStringLiteral("Error: the shell's ")
            + (isStderr ? QStringLiteral("standard error") : QStringLiteral("standard output"))
            + QStringLiteral(" is not valid UTF-8"));
    }
    // A chunk may hold only the start of a character: for the bytes E1 BA BF split after E1, the
    // first call gives nothing and the next gives the whole letter.
    if (piece.isEmpty())
        return;
    // Pieces end wherever the chunks do, so the text a watcher looks for can be spread over two
    // calls. It can also still be called after exitPage(), until finishLeaving() drops it, so it
    // must not rely on the page being alive.
    if (!isStderr && m_watcher) {
        for (const QString& command : m_watcher(piece))
            send(command);
    }
    if (m_terminal)
        m_terminal->feedText(piece);
}

void TerminalSession::onShellEnded(const QString& why)
{
    // Remembered so that shellEnded() is emitted only for a shell that had opened, and only once
    // if both finished and failed arrive. The flag is cleared first, so receivers already see
    // isShellOpen() as false.
    const bool wasOpen = m_shellOpen;
    m_shellOpen = false;
    debugLog(QStringLiteral("Stream closed (") + why + QLatin1Char(')'));
    if (wasOpen)
        emit shellEnded();
    // Nothing more runs over the connection once its shell is gone.
    if (m_sshClient)
        m_sshClient->close();
    if (m_leaving)
        finishLeaving();
}

void TerminalSession::exitPage(const QStringList& lastCommands)
{
    if (m_leaving)
        return;
    m_leaving = true;
    // The page is going away, so output that arrives during the wait must not reach its view.
    m_terminal = nullptr;
    // Outlive the page, but not the application.
    setParent(QCoreApplication::instance());
    if (!isShellOpen()) {
        finishLeaving();
        return;
    }
    // The shell reads its input in order, so these run before the "exit" that ends it.
    for (const QString& command : lastCommands)
        send(command);
    send(QStringLiteral("exit\n"));
    // Only a fallback for a shell that does not end in time; normally onShellEnded() sees
    // m_leaving and finishes earlier.
    m_exitTimer = new QTimer(this);
    m_exitTimer->setSingleShot(true);
    connect(m_exitTimer, &QTimer::timeout, this, &TerminalSession::finishLeaving);
    m_exitTimer->start(exitGraceMs);
}

// Can run more than once, for example when the shell ends after the timeout. It may also be
// running inside a signal from the client or the timer, so the session is removed with
// deleteLater() and not on the spot.
void TerminalSession::finishLeaving()
{
    if (m_exitTimer)
        m_exitTimer->stop();
    if (m_sshClient)
        m_sshClient->close();
    m_watcher = {};
    deleteLater();
}

namespace xterm {

// `page` is the context of the click handler, so the connection ends with the page.
// `beforeLeaving` runs before the router is asked to go home; outside a Router the arrow does
// nothing more. `actions` receives a layout that belongs to the bar and sits after the stretch, at
// the far end from the arrow.
QWidget* titleBar(QWidget* page, std::function<void()> beforeLeaving, QHBoxLayout** actions)
{
    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // The #titleBar selector keeps the dark background off the bar's child widgets.
    bar->setStyleSheet(QStringLiteral("#titleBar { background: %1; }").arg(palette_colors::nearBlack.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    auto* back = new QToolButton(bar);
    back->setIcon(icons::icon(icons::Kind::Back, palette_colors::white));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setAccessibleName(QStringLiteral("back"));
    back->setToolTip(QStringLiteral("back"));
    QObject::connect(back, &QToolButton::clicked, page, [page, beforeLeaving] {
        if (beforeLeaving)
            beforeLeaving();
        if (Router* router = Router::of(page))
            router->go(QStringLiteral("/home"));
    });
    row->addWidget(back);
    row->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    row->addLayout(buttons);
    if (actions)
        *actions = buttons;
    return bar;
}

} // namespace xterm
