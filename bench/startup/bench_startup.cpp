// Start-up to the first paint of the home screen, beside two floors started the same way in the
// same run: a bare Qt Widgets window, and the same window shown only once it has loaded the
// libmpv file the tool loads. The tool shows its window only once libmpv has loaded, and the
// dynamic loader loads one library at a time, so the second floor is the one the tool is judged
// against; the first says what libmpv costs. Each side is a fresh process (the tool's start-up
// in this program, the floors in bench_startup_bare, which links Qt Widgets alone), started
// round by round in turn; the clock runs from just before the process is started until its first
// paint has been handled, so all pay the same exec, dynamic linking and platform connection. Run
// it under an X server (xvfb-run -a) for the figure the goal means; offscreen the bare window
// costs next to nothing and the ratios say little.
#include "first_paint.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/debug_log.h"
#include "platform/media_player.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 15;
// Against the bare window that loads libmpv before it shows.
constexpr double kTarget = 1.3;

// The tool's own start-up, step for step as main.cpp runs it, with the probe on the application;
// a start-up that stops is told on the console in place of main.cpp's message window.
int runTool(int argc, char** argv, qint64 started)
{
    installDebugLogHandler();
    QApplication app(argc, argv);
    bench::FirstPaint probe(started);
    app.installEventFilter(&probe);
    startup::applyTheme(app);
    startup::Result result = startup::start();
    if (!result.app) {
        std::fprintf(stderr, "start-up stopped: %s\n", qPrintable(result.error));
        return 1;
    }
    result.app->show();
    return app.exec();
}

struct Sample {
    double ms = 0;
    long minorFaults = 0;
    long majorFaults = 0;
};

// One process to start round by round: `program mode <start time> [extra]`.
struct Side {
    const char* what;
    QString program;
    QString mode;
    QString extra;
    std::vector<Sample> samples;
};

Sample runChild(const Side& side, const QProcessEnvironment& env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setStandardErrorFile(QProcess::nullDevice());
    const qint64 started = bench::monotonicNs();
    QStringList arguments { side.mode, QString::number(started) };
    if (!side.extra.isEmpty())
        arguments << side.extra;
    child.start(side.program, arguments);
    if (!child.waitForFinished(30000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s did not paint\n", side.what);
        std::exit(1);
    }
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 4 || parts[0] != "painted") {
        std::fprintf(stderr, "%s: unexpected output\n", side.what);
        std::exit(1);
    }
    return { parts[1].toDouble() / 1e6, parts[2].toLong(), parts[3].toLong() };
}

template <class T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char* what, const std::vector<Sample>& samples)
{
    std::vector<double> ms;
    std::vector<long> minor, major;
    for (const Sample& s : samples) {
        ms.push_back(s.ms);
        minor.push_back(s.minorFaults);
        major.push_back(s.majorFaults);
    }
    std::printf("%-22s median %7.1f ms   best %7.1f ms   page faults %ld minor, %ld major\n", what,
        median(ms), *std::min_element(ms.begin(), ms.end()), median(minor), median(major));
}

double medianMs(const std::vector<Sample>& samples)
{
    std::vector<double> ms;
    for (const Sample& s : samples)
        ms.push_back(s.ms);
    return median(ms);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--tool") == 0)
        return runTool(1, argv, QByteArray(argv[2]).toLongLong());

    QCoreApplication app(argc, argv);
    // The tool starts against its own store in a private HOME, as it does on a workstation
    // after its first run: the first run below makes the boxes and the default record.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.remove(QStringLiteral("TARN_DOCUMENTS_DIR"));
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    const QString self = QCoreApplication::applicationFilePath();
    const QString bareWindow = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startup_bare");
    const QString platform = env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("default"));

    // The file the tool loads: the same names in the same order (or LIBMPV_LIBRARY_PATH, which
    // the children inherit), found the same way.
    MpvLibrary libmpv;
    if (!libmpv.load()) {
        std::fprintf(stderr, "libmpv could not be loaded: %s\n", qPrintable(libmpv.errorString()));
        return 1;
    }

    Side tool { "home screen", self, QStringLiteral("--tool"), QString(), {} };
    Side bare { "bare window", bareWindow, QStringLiteral("--bare"), QString(), {} };
    Side bareMpv { "bare window + libmpv", bareWindow, QStringLiteral("--bare"), libmpv.loadedFrom(), {} };
    const std::vector<Side*> sides { &tool, &bare, &bareMpv };
    for (const Side* side : sides)
        runChild(*side, env);
    for (int round = 0; round < kRounds; ++round) {
        // The first of a round moves on by one each round, so none always finds the caches warmer.
        for (size_t i = 0; i < sides.size(); ++i) {
            Side& side = *sides[(i + size_t(round)) % sides.size()];
            side.samples.push_back(runChild(side, env));
        }
    }
    std::printf("start-up to first paint, platform %s, %d rounds interleaved, libmpv %s\n",
        qPrintable(platform), kRounds, qPrintable(libmpv.loadedFrom()));
    for (const Side* side : sides)
        report(side->what, side->samples);
    const double toBare = medianMs(tool.samples) / medianMs(bare.samples);
    const double toBareMpv = medianMs(tool.samples) / medianMs(bareMpv.samples);
    std::printf("ratio to the bare window               %.2f\n", toBare);
    std::printf("ratio to the bare window with libmpv   %.2f   (target <= %.1f)%s\n", toBareMpv, kTarget,
        toBareMpv <= kTarget ? "" : "  MISSED");
    return 0;
}
