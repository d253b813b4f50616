// Start-up to the first paint of the home screen, beside a bare Qt Widgets window started the
// same way in the same run. Each side is a fresh process (the tool's start-up in this program,
// the bare window in bench_startup_bare, which links Qt Widgets alone), started round by round
// in turn; the clock runs from just before the process is started until its first paint
// has been handled, so both pay the same exec, dynamic linking and platform connection. Run it
// under an X server (xvfb-run -a) for the figure the goal means; offscreen the bare window costs
// next to nothing and the ratio says little.
#include "first_paint.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/debug_log.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 15;
constexpr double kTarget = 1.5;

// The tool's own start-up, as main.cpp runs it.
int runTool(int argc, char** argv, qint64 started)
{
    installDebugLogHandler();
    QApplication app(argc, argv);
    bench::FirstPaint probe(started);
    app.installEventFilter(&probe);
    QApplication::setApplicationDisplayName(QString::fromLatin1(MyApp::applicationTitleText));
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

Sample runChild(const QString& program, const QString& mode, const QProcessEnvironment& env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setStandardErrorFile(QProcess::nullDevice());
    const qint64 started = bench::monotonicNs();
    child.start(program, { mode, QString::number(started) });
    if (!child.waitForFinished(30000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s did not paint\n", qPrintable(mode));
        std::exit(1);
    }
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 4 || parts[0] != "painted") {
        std::fprintf(stderr, "%s: unexpected output\n", qPrintable(mode));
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
    std::printf("%-12s median %7.1f ms   best %7.1f ms   page faults %ld minor, %ld major\n", what,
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

    runChild(self, QStringLiteral("--tool"), env);
    runChild(bareWindow, QStringLiteral("--bare"), env);
    std::vector<Sample> tool, bare;
    for (int round = 0; round < kRounds; ++round) {
        // Each side goes first in every other round, so neither always finds the caches warmer.
        if (round % 2 == 0) {
            tool.push_back(runChild(self, QStringLiteral("--tool"), env));
            bare.push_back(runChild(bareWindow, QStringLiteral("--bare"), env));
        } else {
            bare.push_back(runChild(bareWindow, QStringLiteral("--bare"), env));
            tool.push_back(runChild(self, QStringLiteral("--tool"), env));
        }
    }
    std::printf(
        "start-up to first paint, platform %s, %d rounds interleaved\n", qPrintable(platform), kRounds);
    report("home screen", tool);
    report("bare window", bare);
    const double ratio = medianMs(tool) / medianMs(bare);
    std::printf("ratio %.2f   (target <= %.1f)%s\n", ratio, kTarget, ratio <= kTarget ? "" : "  MISSED");
    return 0;
}
