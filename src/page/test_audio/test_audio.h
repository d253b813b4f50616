#pragma once

#include "page/xterm/terminal_session.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class TerminalWidget;

namespace test_audio {

// One command of a button's sequence, sent `atMs` after the press.
struct TimedCommand {
    int atMs;
    QString command;
};

// The watched program lines: a process-list line naming one of them is stopped.
inline const QString watchedPlayer = QStringLiteral("/usr/lib/python3.9/site-packages/tarnp/tarnp.pyc");
inline const QString watchedApp = QStringLiteral("/bin/sh /usr/bin/tarnp_app");

// What a press shows while the shell is not open (still connecting, refused, or ended).
inline const QString noShellText = QStringLiteral("the device's shell is not open: nothing was sent");

// The deployment's values: [audio_test] stream_url and classd_sha256; the speaker-watch program
// is "/file/classd.pyc" under the administration server's address ([servers] admin_base_url).
QString streamUrl();
QString speakerWatchDigest();
QString speakerWatchUrl();

// Exactly 64 hexadecimal digits.
bool isDigest(const QString& text);
// Starts classd.pyc only when the downloaded file has the digest, checked by the device itself.
QString guardedStart(const QString& digest);

QList<TimedCommand> playCommands(const QString& streamUrl);
QList<TimedCommand> stopCommands();
QList<TimedCommand> speakerWatchCommands(const QString& downloadUrl, const QString& digest);
QList<TimedCommand> stopSpeakerWatchCommands();
QString volumeCommand(int level);

// Watches the shell's standard output line by line (lines may arrive in pieces) and answers each
// line that names a watched program with "kill -9 " + the line's first all-digit field + " \n".
class OutputWatcher {
public:
    QStringList feed(const QString& piece);

private:
    static constexpr qsizetype kMaxLine = 64 * 1024;
    QString m_partial;
};

} // namespace test_audio

// The audio test of the route "test-audio": the SSH terminal of the device at `deviceIp` with
// buttons that type the player, mixer and speaker-watch commands into its shell, and a volume strip.
class TestAudio : public QWidget {
    Q_OBJECT
public:
    static constexpr int volumeLevels[] = { 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80 };

    explicit TestAudio(const QString& deviceIp, QWidget* parent = nullptr);
    // Cancels the pending steps, restarts the device's scheduler, ends the shell (see
    // TerminalSession::exitPage).
    ~TestAudio() override;

    QString deviceIp() const { return m_deviceIp; }
    TerminalWidget* terminal() const { return m_terminal; }
    TerminalSession* session() const { return m_session; }

private:
    void build();
    QWidget* changeVolume(int level);
    void sftpListFile();
    void run(const QList<test_audio::TimedCommand>& commands);
    void cancelPendingSteps();

    QString m_deviceIp;
    TerminalWidget* m_terminal = nullptr;
    QPointer<TerminalSession> m_session;
    QObject* m_pendingSteps = nullptr;
};
