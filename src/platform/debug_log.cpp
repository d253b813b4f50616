#include "platform/debug_log.h"

#include "platform/log_cut.h"
#include "platform/log_mask.h"
#include "platform/log_secrets.h"

#include <QLoggingCategory>
#include <QMutex>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcTarn, "tarn", QtDebugMsg)

// Live captures. The tool logs from the window thread and from the worker that makes large MQTT
// records; the mutex keeps the list whole (and a stray library thread from corrupting it).
QMutex captureMutex;
std::vector<DebugLogCapture*>& captures()
{
    static std::vector<DebugLogCapture*> list;
    return list;
}

QtMessageHandler previousHandler = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "tarn") == 0) {
        QByteArray line = message.toUtf8();
        line.append('\n');
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Hands lines joined by '\n' to the handler as one message, which it ends with a line break, so
// they read as separate lines. Straight to the message output: QDebug would copy a long text into
// its stream first.
void writeJoined(const QString& text)
{
    if (!lcTarn().isDebugEnabled())
        return;
    const QMessageLogContext context(nullptr, 0, nullptr, lcTarn().categoryName());
    qt_message_output(QtDebugMsg, context, text);
}

// A line as it is written: the secrets held masked by value first, so that the URL rule, which
// reads where a URL ends, never cuts a held password in two and leaves a piece standing.
QString shown(const QString& text, const log_secrets::Matcher* secrets)
{
    return log_mask::withUrlPasswordsMasked(secrets ? secrets->masked(text) : text);
}

// A line as the writer takes it: over 64 KiB, cut before anything else reads it, so that a line of
// megabytes costs what one of 64 KiB does.
QString taken(const QString& line, const log_secrets::Matcher* secrets)
{
    std::optional<QString> cut = log_cut::cutLine(line, secrets);
    return cut ? *std::move(cut) : line;
}

} // namespace

void installDebugLogHandler()
{
    // Once, whichever thread logs first.
    static const bool installed = [] {
        previousHandler = qInstallMessageHandler(handler);
        return true;
    }();
    (void)installed;
}

// Writes a line already bounded, masked, to stderr and every capture.
void writeLine(const QString& bounded, const log_secrets::Matcher* secrets)
{
    const QString line = shown(bounded, secrets);
    {
        QMutexLocker lock(&captureMutex);
        for (DebugLogCapture* capture : captures())
            capture->m_lines.append(line);
    }
    qCDebug(lcTarn).noquote() << line;
}

void debugLog(const QString& text)
{
    installDebugLogHandler();
    const std::shared_ptr<const log_secrets::Matcher> secrets = log_secrets::held();
    writeLine(taken(text, secrets.get()), secrets.get());
}

void debugLogBody(const QString& head, const QByteArray& body, log_cut::Shown shown)
{
    installDebugLogHandler();
    const std::shared_ptr<const log_secrets::Matcher> secrets = log_secrets::held();
    writeLine(taken(head, secrets.get()) + log_cut::cutBody(body, shown), secrets.get());
}

// A capture masks line by line what stderr gets masked joined: a URL ends at a line break, so
// both read the same.
template <class Lines>
void DebugLogCapture::addToEach(const Lines& lines, const log_secrets::Matcher* secrets)
{
    QMutexLocker lock(&captureMutex);
    if (captures().empty())
        return;
    QStringList written = lines();
    for (QString& line : written)
        line = shown(line, secrets);
    for (DebugLogCapture* capture : captures())
        capture->m_lines += written;
}

void debugLogLines(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    installDebugLogHandler();
    const std::shared_ptr<const log_secrets::Matcher> secrets = log_secrets::held();
    QStringList written = lines;
    for (QString& line : written)
        if (std::optional<QString> cut = log_cut::cutLine(line, secrets.get()))
            line = *std::move(cut);
    DebugLogCapture::addToEach([&written] { return written; }, secrets.get());
    writeJoined(shown(written.join(u'\n'), secrets.get()));
}

void DebugLogLines::append(std::initializer_list<QStringView> parts)
{
    const bool first = m_ends.isEmpty();
    qsizetype size = first ? 0 : 1;
    for (const QStringView part : parts)
        size += part.size();
    const qsizetype start = m_text.size();
    if (m_text.capacity() < start + size)
        m_text.reserve(2 * (start + size));
    m_text.resize(start + size);
    QChar* out = m_text.data() + start;
    if (!first)
        *out++ = u'\n';
    for (const QStringView part : parts)
        out = std::copy(part.begin(), part.end(), out);
    m_ends.append(start + size);
}

QStringList DebugLogLines::lines() const
{
    QStringList result;
    result.reserve(m_ends.size());
    qsizetype start = 0;
    for (const qsizetype end : m_ends) {
        result.append(m_text.mid(start, end - start));
        start = end + 1;
    }
    return result;
}

void debugLogLines(const DebugLogLines& lines)
{
    if (lines.isEmpty())
        return;
    installDebugLogHandler();
    const std::shared_ptr<const log_secrets::Matcher> secrets = log_secrets::held();
    // The lines as they are, unless one is over 64 KiB: from that one on, each as the writer takes it.
    std::optional<DebugLogLines> cutLines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < lines.m_ends.size(); start = lines.m_ends[i++] + 1) {
        const QStringView line = QStringView(lines.m_text).sliced(start, lines.m_ends[i] - start);
        const std::optional<QString> cut = log_cut::cutLine(line, secrets.get());
        if (cut && !cutLines) {
            cutLines.emplace();
            cutLines->m_text = lines.m_text.first(std::max<qsizetype>(0, start - 1));
            cutLines->m_ends = lines.m_ends.first(i);
        }
        if (cutLines)
            cutLines->append({ cut ? QStringView(*cut) : line });
    }
    const DebugLogLines& written = cutLines ? *cutLines : lines;
    DebugLogCapture::addToEach([&written] { return written.lines(); }, secrets.get());
    writeJoined(shown(written.m_text, secrets.get()));
}

DebugLogCapture::DebugLogCapture()
{
    QMutexLocker lock(&captureMutex);
    captures().push_back(this);
}

DebugLogCapture::~DebugLogCapture()
{
    QMutexLocker lock(&captureMutex);
    std::erase(captures(), this);
}

QStringList DebugLogCapture::lines() const
{
    QMutexLocker lock(&captureMutex);
    return m_lines;
}

bool DebugLogCapture::contains(const QString& line) const
{
    QMutexLocker lock(&captureMutex);
    return m_lines.contains(line);
}

bool DebugLogCapture::anyStartsWith(const QString& prefix) const
{
    QMutexLocker lock(&captureMutex);
    return std::any_of(
        m_lines.cbegin(), m_lines.cend(), [&prefix](const QString& line) { return line.startsWith(prefix); });
}

bool DebugLogCapture::anyContains(const QString& text) const
{
    QMutexLocker lock(&captureMutex);
    return std::any_of(
        m_lines.cbegin(), m_lines.cend(), [&text](const QString& line) { return line.contains(text); });
}

void DebugLogCapture::clear()
{
    QMutexLocker lock(&captureMutex);
    m_lines.clear();
}
