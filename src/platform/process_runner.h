#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <stdexcept>

// A player process that could not start, crashed or exited with a non-zero code.
class ProcessError : public std::runtime_error {
public:
    explicit ProcessError(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
    QString text() const { return QString::fromStdString(what()); }
};

// The stream URL as it stands inside amovie='...': quotes, backslashes and blanks percent-encoded
// first (so nothing in the URL can close the quoted filter argument), then ":" and "/" escaped
// for the filter-graph option syntax.
QString escapeUrlForFilterGraph(const QString& url);

// ffplay's arguments for a stream with a live volume meter; the filter graph is one argument.
QStringList ffplayArguments(const QString& url);

// Starts ffplay from the PATH with ffplayArguments(url), directly (no shell), waits without
// blocking for it to end and writes its result to the debug log. Throws ProcessError when it
// cannot start or does not exit with 0.
QCoro::Task<void> runProcessCli(const QString& url);

// runProcessCli started and left to run: the page waits for nothing, and a player that does
// not start or fails is only in the log (runProcessCli writes it there).
void startProcessCli(const QString& url);
