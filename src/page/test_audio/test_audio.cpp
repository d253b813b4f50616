/*
 * Drives a device's audio from a page with a terminal: a button press becomes a list of shell
 * commands with send times, typed into the session's shell. The free functions only build that
 * text and need no widget. Output runs the other way through OutputWatcher, which answers matching
 * process lines with kill commands. Waiting steps hang on one object, m_pendingSteps, and deleting
 * it when the shell ends or the page goes stops what is left of them.
 */
#include "page/test_audio/test_audio.h"

#include "page/xterm/terminal_session.h"
#include "platform/debug_log.h"
#include "platform/deployment_config.h"
#include "platform/shell_quote.h"
#include "widgets/palette_colors.h"
#include "widgets/terminal_widget.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace test_audio {

QString streamUrl()
{
    return deployment::text(
        QStringLiteral("audio_test/stream_url"), QStringLiteral("http://radio.virel.invalid/stream"));
}

// Empty unless configured, which isDigest() turns down, so the speaker watch stays off until a
// digest is set.
QString speakerWatchDigest()
{
    return deployment::text(QStringLiteral("audio_test/classd_sha256"), QString());
}

QString speakerWatchUrl()
{
    return deployment::adminBaseUrl() + QStringLiteral("/file/classd.pyc");
}

bool isDigest(const QString& text)
{
    // Static, so the pattern is compiled once. Both letter cases pass, as guardedStart() lowers
    // the digest itself.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return hex.match(text).hasMatch();
}

// The digest must have passed isDigest(): it goes into the shell text as it is, and an empty one
// would equal the empty output for an absent file.
QString guardedStart(const QString& digest)
{
    // sha256sum prints the hash and then the file name; cut keeps the hash. It comes in lower case
    // and = compares text exactly, hence toLower().
    return QStringLiteral("[ \"$(sha256sum classd.pyc | cut -d ' ' -f 1)\" = \"") + digest.toLower()
        + QStringLiteral("\" ] && python classd.pyc\n");
}

QList<TimedCommand> playCommands(const QString& streamUrl)
{
    // Times count from the press, not from the step before: the three steps at 1000 are due
    // together, "mpc add" 500 ms later and "mpc play" 500 ms after that. The cron service stopped
    // here is started again by the page's destructor.
    return {
        { 0, QStringLiteral("service cron stop \n") },
        { 1000, QStringLiteral("ps \n") },
        { 1000, QStringLiteral("mraa-gpio set 34 0\n") },
        { 1000, QStringLiteral("amixer sset -M Headphone 30%\n") },
        { 1500, QStringLiteral("mpc add ") + shellQuote(streamUrl) + QLatin1Char('\n') },
        { 2000, QStringLiteral("mpc play\n") },
    };
}

QList<TimedCommand> stopCommands()
{
    return { { 0, QStringLiteral("mpc clear\n") } };
}

QList<TimedCommand> speakerWatchCommands(const QString& downloadUrl, const QString& digest)
{
    // The hash test is typed 3000 ms after wget; a file that is incomplete or differs fails it,
    // and python is not started.
    return {
        { 0, QStringLiteral("cd /mnt/mmcblk0p1/\n") },
        { 2000, QStringLiteral("wget ") + shellQuote(downloadUrl) + QLatin1Char('\n') },
        { 5000, guardedStart(digest) },
    };
}

QList<TimedCommand> stopSpeakerWatchCommands()
{
    // rm names no directory, so it relies on the shell still being where the cd of
    // speakerWatchCommands() put it.
    return {
        { 0, QStringLiteral("q\n") },
        { 1000, QStringLiteral("rm classd.pyc\n") },
    };
}

QString volumeCommand(int level)
{
    return QStringLiteral("amixer sset -M Headphone ") + QString::number(level) + QStringLiteral("%\n");
}

QStringList OutputWatcher::feed(const QString& piece)
{
    QStringList commands;
    // Pieces can break anywhere: after "a\nb" the line "a" is handled and "b" waits in m_partial
    // for the next call.
    m_partial += piece;
    qsizetype start = 0;
    for (qsizetype end = m_partial.indexOf(QLatin1Char('\n')); end >= 0;
         end = m_partial.indexOf(QLatin1Char('\n'), start)) {
        QString line = m_partial.mid(start, end - start);
        start = end + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.contains(watchedPlayer) && !line.contains(watchedApp))
            continue;
        debugLog(QStringLiteral("Received data: ") + line);
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        for (const QString& field : line.split(blanks, Qt::SkipEmptyParts)) {
            // The first field made only of digits is taken as the process id: "  812 root 0:03"
            // gives "kill -9 812 ". SkipEmptyParts matters here, since all_of also holds for an
            // empty field, which the leading blanks would otherwise produce.
            if (std::all_of(field.begin(), field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
                commands << QStringLiteral("kill -9 ") + field + QStringLiteral(" \n");
                break;
            }
        }
    }
    // Drops the lines handled above; with no line end in the buffer start is still 0 and the whole
    // text stays.
    m_partial.remove(0, start);
    // A line without end (a prompt, a flood) is not kept beyond a bound.
    if (m_partial.size() > kMaxLine)
        m_partial = m_partial.right(kMaxLine);
    return commands;
}

} // namespace test_audio

namespace {

const QString kCommandButtonStyle
    = QStringLiteral(
        "QPushButton { background: %1; color: white; border: none; border-radius: 6px; padding: 4px 10px; }"
        "QPushButton:pressed { background: %2; }")
          .arg(palette_colors::css(palette_colors::withOpacity(palette_colors::black, 0.54)),
              palette_colors::css(palette_colors::withOpacity(palette_colors::black, 0.8)));

} // namespace

TestAudio::TestAudio(const QString& deviceIp, QWidget* parent)
    : QWidget(parent)
    , m_deviceIp(deviceIp)
{
    build();
    m_pendingSteps = new QObject(this);
    m_session = new TerminalSession(m_deviceIp, m_terminal);
    // Shared with the lambda, so the unfinished line kept between pieces lives as long as the
    // callback does.
    auto watcher = std::make_shared<test_audio::OutputWatcher>();
    m_session->setOutputWatcher([watcher](const QString& piece) { return watcher->feed(piece); });
    // A sequence under way when the shell goes sends nothing more.
    connect(m_session, &TerminalSession::shellEnded, this, &TestAudio::cancelPendingSteps);
    // Comes last, so that the watcher and the shellEnded connection are in place before the
    // session starts.
    m_session->initTerminal();
}

TestAudio::~TestAudio()
{
    // Done before the closing command, so no waiting step can follow the cron start.
    cancelPendingSteps();
    if (m_session)
        m_session->exitPage({ QStringLiteral("service cron start \n") });
}

void TestAudio::cancelPendingSteps()
{
    // A single-shot timer does not fire once its context object is gone, so this drops the waiting
    // steps of every press at once; the new object serves the next run.
    delete m_pendingSteps;
    m_pendingSteps = new QObject(this);
}

void TestAudio::run(const QList<test_audio::TimedCommand>& commands)
{
    // A sequence goes whole or not at all: started before the shell opens, its later steps
    // would reach the shell without its first ones (the player started with cron still running).
    if (!m_session || !m_session->isShellOpen()) {
        util::toastSlideFromRight(this, test_audio::noShellText);
        return;
    }
    // Each press starts its own timers; presses interleave by their times.
    for (const test_audio::TimedCommand& step : commands) {
        if (step.atMs == 0) {
            if (m_session)
                m_session->send(step.command);
            continue;
        }
        // The command is copied because the caller's list may be gone when the timer fires;
        // m_session is checked again because it may have gone too.
        QTimer::singleShot(step.atMs, Qt::PreciseTimer, m_pendingSteps, [this, command = step.command] {
            if (m_session)
                m_session->send(command);
        });
    }
}

void TestAudio::sftpListFile()
{
    const QString digest = test_audio::speakerWatchDigest();
    if (!test_audio::isDigest(digest)) {
        debugLog(
            QStringLiteral("speaker watch refused: the configured classd.pyc digest is not 64 hex digits"));
        util::toastSlideFromRight(this, QStringLiteral("classd.pyc: no valid SHA-256 digest configured"));
        return;
    }
    run(test_audio::speakerWatchCommands(test_audio::speakerWatchUrl(), digest));
}

QWidget* TestAudio::changeVolume(int level)
{
    auto* button = new QPushButton(QString::number(level));
    button->setFixedSize(45, 35);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }"
                                         "QPushButton:pressed { background: %2; }")
                              .arg(palette_colors::nearBlack.name(), palette_colors::slate.name()));
    connect(button, &QPushButton::clicked, this, [this, level] {
        run({ { 0, test_audio::volumeCommand(level) } });
    });
    return button;
}

void TestAudio::build()
{
    setObjectName(QStringLiteral("test-audio"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QHBoxLayout* actions = nullptr;
    // titleBar() sets actions, so it has to run before the first addCommandButton(), which adds to
    // that layout.
    layout->addWidget(xterm::titleBar(
        this, [this] { cancelPendingSteps(); }, &actions));
    const auto addCommandButton = [&](const QString& label, std::function<void()> onPress) {
        auto* button = new QPushButton(label);
        button->setStyleSheet(kCommandButtonStyle);
        connect(button, &QPushButton::clicked, this, std::move(onPress));
        actions->addWidget(button);
    };
    addCommandButton(
        QStringLiteral("phát\nâm thanh"), [this] { run(test_audio::playCommands(test_audio::streamUrl())); });
    addCommandButton(QStringLiteral("dừng\nphát"), [this] { run(test_audio::stopCommands()); });
    addCommandButton(QStringLiteral("theo dõi\ntrạng thái loa"), [this] { sftpListFile(); });
    addCommandButton(QStringLiteral("dừng theo dõi\ntrạng thái loa"),
        [this] { run(test_audio::stopSpeakerWatchCommands()); });

    m_terminal = new TerminalWidget(this);
    layout->addWidget(m_terminal, 1);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("volumeStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#volumeStrip { background: black; }"));
    strip->setFixedHeight(50);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Âm lượng"), strip);
    title->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(title);
    row->addSpacing(8);
    // The buttons are made without a parent; adding them to the strip's layout gives them one.
    for (int level : volumeLevels)
        row->addWidget(changeVolume(level));
    row->addStretch();
    layout->addWidget(strip);
    m_terminal->setFocus();
}
