#pragma once

#include "platform/log_cut.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QList>
#include <QStringView>

#include <functional>
#include <initializer_list>

namespace log_secrets {
class Matcher;
}

// The tool's debug log: free-text lines, one per call, written to stderr through Qt's
// message handler. The writer cuts every line over 64 KiB to its first 64 KiB before anything
// else reads it (see log_cut.h), then masks every secret the tool holds at the moment, by its
// value in each of its forms (see log_secrets.h), then the password of every URL in a line
// ("scheme://user:password@host", see log_mask::withUrlPasswordsMasked), on stderr and in every
// capture alike; callers mask every other secret (queries, members, fields, headers) before
// logging.
void debugLog(const QString& text);

// Writes `head` (a read's name and status, say) followed by a reply's body as one line, the body as
// the log shows bodies: up to 64 KiB whole, as `shown` gives it (its UTF-8 text without one); a
// longer one cut to its first 64 KiB with its whole size in bytes (log_cut::cutBody), before it is
// even decoded. So a body of 64 KiB after its head is written whole, and the note of a cut body
// gives the body's size, not the line's. A head over 64 KiB is cut as any line is.
void debugLogBody(const QString& head, const QByteArray& body, log_cut::Shown shown = nullptr);

// Writes the lines as debugLog would one by one, in one write: for callers that log a line per
// item of a long list, where a write each would cost more than the work they log.
void debugLogLines(const QStringList& lines);

// Lines gathered for one debugLogLines call, kept in one text rather than a string each: a long
// list logs ten thousand of them, and their allocations would cost more than the import they log.
class DebugLogLines {
public:
    // Adds one line: the parts joined.
    void append(std::initializer_list<QStringView> parts);
    qsizetype size() const { return m_ends.size(); }
    bool isEmpty() const { return m_ends.isEmpty(); }
    QStringList lines() const;

private:
    friend void debugLogLines(const DebugLogLines&);
    QString m_text; // the lines joined by '\n'
    QList<qsizetype> m_ends; // where each line ends in m_text
};

// Writes the gathered lines as debugLog would one by one, in one write.
void debugLogLines(const DebugLogLines& lines);

// Installs the handler that writes debug-log lines to stderr. Called once at start-up and by tests.
void installDebugLogHandler();

// Captures every debug-log line written while it lives (tests assert on them). Captures nest:
// each live capture sees every line. Lines come from any thread; every reader takes the lock
// they are added under.
class DebugLogCapture {
public:
    DebugLogCapture();
    ~DebugLogCapture();
    DebugLogCapture(const DebugLogCapture&) = delete;
    DebugLogCapture& operator=(const DebugLogCapture&) = delete;

    // A copy of the lines so far.
    QStringList lines() const;
    bool contains(const QString& line) const;
    bool anyStartsWith(const QString& prefix) const;
    bool anyContains(const QString& text) const;
    void clear();

private:
    friend void writeLine(const QString&, const log_secrets::Matcher*);
    friend void debugLogLines(const QStringList&);
    friend void debugLogLines(const DebugLogLines&);
    // Adds the lines that `lines()` gives, each masked as debugLog masks it (with `secrets`, the
    // ones held when the write began), to every live capture; without one they are not even made.
    template <class Lines> static void addToEach(const Lines& lines, const log_secrets::Matcher* secrets);
    QStringList m_lines;
};
