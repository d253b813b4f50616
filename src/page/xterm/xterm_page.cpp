/*
 * Fills a page with a title bar and a terminal view, and ties the lifetime of an SSH session to
 * it.
 */
#include "page/xterm/xterm_page.h"

#include "page/xterm/terminal_session.h"
#include "widgets/terminal_widget.h"

#include <QVBoxLayout>

XtermPage::XtermPage(const QString& deviceIp, QWidget* parent)
    : QWidget(parent)
    , m_deviceIp(deviceIp)
{
    // Must come first: the session is given m_terminal, which build() creates.
    build();
    m_session = new TerminalSession(m_deviceIp, m_terminal);
    m_session->initTerminal();
}

// Runs while the view still exists; the session then finishes by itself.
XtermPage::~XtermPage()
{
    if (m_session)
        m_session->exitPage();
}

void XtermPage::build()
{
    setObjectName(QStringLiteral("xterm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(xterm::titleBar(this));
    m_terminal = new TerminalWidget(this);
    layout->addWidget(m_terminal, 1);
    m_terminal->setFocus();
}
