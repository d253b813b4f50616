/*
 * Plays a stream in an external ffplay process and reports how it ended. The URL is escaped into a
 * filter graph, which becomes the last of ffplay's arguments. One coroutine starts the process,
 * suspends until it has ended and turns failure into a ProcessError; a wrapper runs that coroutine
 * detached and swallows the exception.
 */
#include "platform/process_runner.h"

#include "platform/debug_log.h"

#include <QProcess>

#include <qcoro/qcorosignal.h>

#include <memory>

QString escapeUrlForFilterGraph(const QString& url)
{
    QString encoded;
    encoded.reserve(url.size());
    for (const QChar c : url) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\') || c.isSpace()) {
            // Goes byte by byte over the UTF-8 form, so a non-ASCII blank such as U+00A0 yields
            // two escapes, %C2%A0.
            for (const char byte : QString(c).toUtf8())
                encoded += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            encoded += c;
        }
    }
    encoded.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    encoded.replace(QLatin1Char('/'), QStringLiteral("\\/"));
    return encoded;
}

QStringList ffplayArguments(const QString& url)
{
    return {
        QStringLiteral("-hide_banner"),
        QStringLiteral("-sync"),
        QStringLiteral("audio"),
        QStringLiteral("-framedrop"),
        QStringLiteral("-nostats"),
        QStringLiteral("-loglevel"),
        QStringLiteral("error"),
        QStringLiteral("-noborder"),
        QStringLiteral("-autoexit"),
        QStringLiteral("-volume"),
        QStringLiteral("80"),
        QStringLiteral("-hide_banner"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("amovie='") + escapeUrlForFilterGraph(url)
            + QStringLiteral("',asplit=[out0][out1];[out0]showvolume=b=4:w=500:h=100:o=v:f=0.5:ds=lin:v=1"),
    };
}

QCoro::Task<void> runProcessCli(const QString& url)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral("ffplay"));
    process->setArguments(ffplayArguments(url));
    process->start();
    // Starting ends in Running, or in NotRunning when the program is missing or cannot run.
    while (process->state() == QProcess::Starting)
        co_await qCoro(process.get(), &QProcess::stateChanged);
    // A player that started and has already ended is NotRunning too, so the error code tells the
    // two cases apart.
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart) {
        const QString text = QStringLiteral("ffplay could not start: ") + process->errorString();
        debugLog(QStringLiteral("runProcessCli ") + text);
        throw ProcessError(text);
    }
    // Skipped for a process that has already ended: its finished signal has passed, and waiting
    // for it would never resume.
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process.get(), &QProcess::finished);

    const QString errors = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    const bool crashed = process->exitStatus() != QProcess::NormalExit;
    const QString result = crashed
        ? QStringLiteral("ffplay crashed")
        : QStringLiteral("ffplay exit code ") + QString::number(process->exitCode());
    debugLog(QStringLiteral("runProcessCli ") + result
        + (errors.isEmpty() ? QString() : QStringLiteral(": ") + errors));
    if (crashed || process->exitCode() != 0)
        throw ProcessError(result + (errors.isEmpty() ? QString() : QStringLiteral(": ") + errors));
}

void startProcessCli(const QString& url)
{
    // The lambda takes the URL by value, so the coroutine keeps its own copy after the caller's
    // string is gone.
    [](QString url) -> QCoro::Task<> {
        try {
            auto run = runProcessCli(url);
            co_await run;
        } catch (const std::exception&) {
            // Already in the log with its reason.
        }
    }(url);
}
