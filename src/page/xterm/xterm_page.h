#pragma once

#include "page/xterm/terminal_session.h"

#include <QPointer>
#include <QWidget>

class TerminalWidget;

// The SSH terminal of the route "xterm": an interactive root shell on the device at `deviceIp`,
// in a terminal view that fills the page under its title bar.
class XtermPage : public QWidget {
    Q_OBJECT
public:
    explicit XtermPage(const QString& deviceIp, QWidget* parent = nullptr);
    // Leaving the page ends the shell and closes the connection (see TerminalSession::exitPage).
    ~XtermPage() override;

    QString deviceIp() const { return m_deviceIp; }
    TerminalWidget* terminal() const { return m_terminal; }
    TerminalSession* session() const { return m_session; }

private:
    void build();

    QString m_deviceIp;
    TerminalWidget* m_terminal = nullptr;
    QPointer<TerminalSession> m_session;
};
