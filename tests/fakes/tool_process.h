#pragma once

// The tool as a process of its own, for what only a process shows: how it ends when its window is
// closed, and what it leaves to the next start. The suite's (or benchmark's) own executable runs
// again with `--tool-child`: that child runs the tool as main() does (startup::run, the process's
// end included) and drives its window as a technician would. It opens the MQTT page by its tile,
// connects a profile for the broker through the profile's row and "connect", subscribes a topic
// and says "ready"; once the page's received count shows 1 it says "closing" and closes the
// window. The child inherits the environment (HOME, TARN_CONFIG, the platform).
// Header-only, like gui_find.h: it needs the pages.

#include "fakes/gui_find.h"
#include "page/mqtt/mqtt.h"
#include "page/my_app.h"
#include "page/startup.h"

#include "bloc/bloc_mqtt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace tool_process {

inline constexpr const char* childFlag = "--tool-child";

inline bool isChild(int argc, char** argv)
{
    return argc == 5 && qstrcmp(argv[1], childFlag) == 0;
}

// The child's side: `--tool-child <broker port> <client id> <topic>`.
inline int runChild(int argc, char** argv)
{
    const quint16 port = quint16(QByteArray(argv[2]).toUInt());
    const QString clientId = QString::fromLocal8Bit(argv[3]);
    const QString topic = QString::fromLocal8Bit(argv[4]);
    const auto say = [](const char* line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    };
    return startup::run(argc, argv, [=](MyApp& window) {
        QTimer::singleShot(0, &window, [=, &window] {
            const auto failed = [&](const char* step) {
                std::printf("failed: %s\n", step);
                std::fflush(stdout);
                QCoreApplication::exit(2);
            };
            QAbstractButton* tile = nullptr;
            if (!QTest::qWaitFor([&] { return (tile = gui_find::button(&window, QStringLiteral("mqtt"))); }))
                return failed("the mqtt tile");
            gui_find::click(tile);
            MQTTPage* page = nullptr;
            if (!QTest::qWaitFor([&] { return (page = window.findChild<MQTTPage*>()); }))
                return failed("the MQTT page");
            const MqttClientInfo profile { QStringLiteral("closing"), clientId, QStringLiteral("127.0.0.1"),
                port, QString(), QString(), false, false };
            page->blocMqtt()->storeProfile(profile);
            QAbstractButton* row = nullptr;
            if (!QTest::qWaitFor([&] { return (row = gui_find::button(page, profile.Name)); }))
                return failed("the profile's row");
            gui_find::click(row);
            QAbstractButton* connect = nullptr;
            if (!QTest::qWaitFor(
                    [&] { return (connect = gui_find::button(page, QStringLiteral("connect"))); }))
                return failed("connect");
            gui_find::click(connect);
            if (!QTest::qWaitFor([&] { return gui_find::button(page, QStringLiteral("disconnect")); }, 10000))
                return failed("the connection");
            page->blocMqtt()->doSubscribe({}, topic, 1);
            say("ready");
            QLabel* badge = gui_find::label(page, QStringLiteral("received count"));
            if (!badge)
                return failed("the received count");
            if (!QTest::qWaitFor([&] { return badge->text() == QStringLiteral("1"); }, 120000))
                return failed("the message");
            say("closing");
            window.close();
        });
    });
}

// The parent's side: starts the child and follows what it says.
class ToolProcess {
public:
    ToolProcess(quint16 brokerPort, const QString& clientId, const QString& topic)
    {
        m_process.start(QCoreApplication::applicationFilePath(),
            { QString::fromLatin1(childFlag), QString::number(brokerPort), clientId, topic });
    }
    ~ToolProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Waits until the child has said `line`; the time it was read is kept.
    bool waitForLine(const QByteArray& line, int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_out.split('\n').contains(line)) {
            if (waited.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(50);
            m_out += m_process.readAllStandardOutput();
            m_err += m_process.readAllStandardError();
        }
        m_said.start();
        return true;
    }
    // Waits for the child to end; the milliseconds from the last line waited for to its end.
    std::optional<qint64> waitForEnd(int timeoutMs)
    {
        if (!m_process.waitForFinished(timeoutMs))
            return std::nullopt;
        const qint64 ms = m_said.elapsed();
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
        return ms;
    }

    bool endedNormally() const
    {
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    QByteArray standardOutput() const { return m_out; }
    QByteArray standardError() const { return m_err; }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
    QElapsedTimer m_said;
};

} // namespace tool_process
