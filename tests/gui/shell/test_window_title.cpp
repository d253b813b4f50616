// The window title as the window system holds it. The offscreen platform keeps titles to
// itself, so this suite starts an Xvfb of its own and runs the tool's window on the X11
// platform, where Qt appends an application display name to every title that lacks it.

#include "fakes/test_env.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/store.h"

#include <QApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t xvfbPid = 0;

// Starts Xvfb on a free display (it writes the number to a pipe) and points DISPLAY at it.
bool startXvfb()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    xvfbPid = ::fork();
    if (xvfbPid == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (xvfbPid < 0)
        return false;
    // Xvfb writes the number and the line end in two writes, and stops with "Cannot write display
    // number" if the pipe has closed in between: read on to the line end before closing it.
    QByteArray number;
    char buffer[16];
    while (!number.contains('\n') && number.size() < 64) {
        const ssize_t got = ::read(fds[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        number.append(buffer, int(got));
    }
    ::close(fds[0]);
    number = number.trimmed();
    if (number.isEmpty())
        return false;
    qputenv("DISPLAY", QByteArray(":") + number);
    return true;
}

void stopXvfb()
{
    if (xvfbPid > 0) {
        ::kill(xvfbPid, SIGTERM);
        ::waitpid(xvfbPid, nullptr, 0);
    }
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return found;
}

// The window's _NET_WM_NAME, what window managers show.
QString windowSystemTitle(QWidget* window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return QStringLiteral("(not on X11)");
    xcb_connection_t* connection = x11->connection();
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, xcb_window_t(window->winId()),
        atom(connection, "_NET_WM_NAME"), atom(connection, "UTF8_STRING"), 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    QString title;
    if (reply) {
        title = QString::fromUtf8(
            static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        free(reply);
    }
    return title;
}

} // namespace

class TestWindowTitle : public QObject {
    Q_OBJECT
private slots:
    void titleIsTheToolsOwn()
    {
        TestHome home;
        startup::applyTheme(*qApp);
        startup::Result started = startup::start();
        QVERIFY2(started.app, qPrintable(started.error));
        started.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(started.app.get()));
        QTRY_COMPARE(windowSystemTitle(started.app.get()), QStringLiteral("TARN Tool 1.7.4"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("TARN Tool"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("TARN Tool"));
        started.app.reset();
        store::closeAll();
    }
};

int main(int argc, char* argv[])
{
    if (!startXvfb()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        TestWindowTitle test;
        result = QTest::qExec(&test, argc, argv);
    }
    stopXvfb();
    return result;
}

#include "test_window_title.moc"
