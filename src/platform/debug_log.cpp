#include "platform/debug_log.h"

#include <QLoggingCategory>
#include <QMutex>

#include <cstdio>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcTarn, "tarn", QtDebugMsg)

// Live captures; the tool logs from the window thread only, the mutex just keeps a stray
// library thread from corrupting the list.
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
        const QByteArray line = message.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void installDebugLogHandler()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previousHandler = qInstallMessageHandler(handler);
}

void debugLog(const QString& text)
{
    installDebugLogHandler();
    {
        QMutexLocker lock(&captureMutex);
        for (DebugLogCapture* capture : captures())
            capture->m_lines.append(text);
    }
    qCDebug(lcTarn).noquote() << text;
}

void debugLogLines(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    installDebugLogHandler();
    {
        QMutexLocker lock(&captureMutex);
        for (DebugLogCapture* capture : captures())
            capture->m_lines += lines;
    }
    // The handler ends the message with a line break, so the joined lines read as separate ones.
    qCDebug(lcTarn).noquote() << lines.join(u'\n');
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

bool DebugLogCapture::anyStartsWith(const QString& prefix) const
{
    for (const QString& line : m_lines)
        if (line.startsWith(prefix))
            return true;
    return false;
}

bool DebugLogCapture::anyContains(const QString& text) const
{
    for (const QString& line : m_lines)
        if (line.contains(text))
            return true;
    return false;
}
