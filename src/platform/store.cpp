/*
 * Keeps an open box as one byte buffer, laid out like its data file, plus a sorted map from key to
 * the place of the key's newest frame in that buffer. Opening takes the lock, settles a leftover
 * compaction file, then replays the frames into the map. A write appends frames to the buffer,
 * indexes them, announces them and then writes the part of the buffer beyond m_fileSize. If that
 * write fails, buffer, map and file go back to the last written state. Compaction copies the
 * current frames to a second file and renames it over the first. The store functions reach the
 * boxes through one registry, which owns them.
 */
#include "platform/store.h"

#include "platform/debug_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three UTF-8 bytes per UTF-16 unit at most: keeps every frame length within 32 bits.
constexpr qsizetype kMaxValueUnits = 0x20000000;

// Takes the code as an argument so that a caller can save errno before another call, such as
// close(), changes it.
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The array must outlive the pointer taken from it: callers use constData() within the same
// expression or keep the array, as lock() does.
QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// Test seam: fail the nth write, leaving part of its bytes behind as a full disk does.
int g_failCountdown = 0;
// How many failures in a row are still to come once the countdown has run out.
int g_failCount = 0;
// How many bytes of a failing write still reach the file.
qint64 g_failWritten = 0;
// Raised by excerpt() when it counts a whole value; tests read it through testing::lengthCounts().
quint64 g_lengthCounts = 0;

// Writes all bytes at `offset`. On failure returns false with errno set.
bool writeAt(int fd, const char* data, qint64 size, qint64 offset)
{
    // With failWrite(2, 10, 2) the first write takes the countdown from 2 to 1 and goes through.
    // The second takes it to 0, stores 10 bytes and fails; one failure is left, so the countdown
    // is set to 1 again. The third fails too, and the fourth writes normally.
    if (g_failCountdown > 0 && --g_failCountdown == 0) {
        if (--g_failCount > 0)
            g_failCountdown = 1;
        const qint64 part = std::min(g_failWritten, size);
        if (part > 0 && ::pwrite(fd, data, size_t(part), offset) < 0)
            return false;
        // Set after the partial pwrite, since callers build their message from errno.
        errno = ENOSPC;
        return false;
    }
    // pwrite may store fewer bytes than asked, so the loop goes on from where it stopped. A size
    // of 0 succeeds without a call, as when an empty box is compacted.
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// fdatasync also brings the new file size to disk, which an append needs to be readable after a
// crash.
bool syncData(int fd)
{
    return ::fdatasync(fd) == 0;
}

// A rename is an entry in the directory, so it survives a crash for certain only after the
// directory itself is synced; syncing the file does not cover it.
bool syncDirectory(const QString& directory)
{
    const int fd = ::open(nativePath(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Reads as many bytes as the file had at the fstat. On failure the text goes to `error` and `out`
// holds no usable content.
bool readAll(int fd, QByteArray& out, QString& error)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = errnoText(errno);
        return false;
    }
    out.resize(qsizetype(st.st_size));
    qint64 done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, size_t(out.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errnoText(errno);
            return false;
        }
        if (n == 0)
            break; // shrank while reading
        done += n;
    }
    // Cuts off the part that was sized but not filled, which would otherwise be parsed as frames.
    out.resize(qsizetype(done));
    return true;
}

// An integer key 7 becomes "7". This is for display and events: get() looks up a text key, so it
// does not find the integer key by that text.
QString keyText(const store_frame::BoxKey& key)
{
    if (const auto* number = std::get_if<quint32>(&key))
        return QString::number(*number);
    return std::get<QString>(key);
}

} // namespace

// Owns the open boxes of the process.
class StoreRegistry {
public:
    // Built on the first call and destroyed at normal process exit, which closes the boxes still
    // open then.
    static StoreRegistry& instance()
    {
        static StoreRegistry registry;
        return registry;
    }

    // A box enters the map after lock, settle and load have all succeeded. If one of them throws,
    // the unique_ptr destroys the box, and its destructor gives back whatever it had taken.
    Box* open(const QString& name)
    {
        // Map keys and file names use the lower-case form, so "Notes" and "notes" are one box.
        const QString lower = name.toLower();
        if (Box* existing = find(lower))
            return existing;
        if (m_directory.isEmpty())
            throw StoreError(QStringLiteral("the store is not initialised"));
        // The name becomes a file name: it must not reach outside the store directory.
        if (lower.isEmpty() || lower == QLatin1String(".") || lower == QLatin1String("..")
            || lower.contains(QLatin1Char('/')) || lower.contains(QLatin1Char('\\'))
            || lower.contains(QChar(0)))
            throw StoreError(QStringLiteral("not a box name: \"%1\"").arg(name));
        std::unique_ptr<Box> box(new Box(m_directory, lower));
        // The lock comes first because the next two steps may rename, remove or cut files.
        box->lock();
        box->settleCompactionFile();
        box->load();
        // Stays valid as the map grows, since the box lives on the heap, and ends with closeBox()
        // or closeAll().
        Box* raw = box.get();
        m_boxes.emplace(lower, std::move(box));
        return raw;
    }

    // Expects a name already in lower case; the callers convert it.
    Box* find(const QString& lower) const
    {
        const auto it = m_boxes.find(lower);
        return it == m_boxes.end() ? nullptr : it->second.get();
    }

    // Empty until store::init(), and open() refuses to create a box while it is. A box copies it,
    // so a later init() does not move boxes already open.
    QString m_directory;
    std::map<QString, std::unique_ptr<Box>> m_boxes;
};

// Touches no file. The name arrives in lower case, so the comparison for m_durable holds however
// the caller spelled it.
Box::Box(const QString& directory, const QString& name)
    : m_directory(directory)
    , m_name(name)
    , m_durable(name != QLatin1String("hive-subscription"))
{
}

// A descriptor of -1 marks a step that was not reached. A box that failed to get the lock has
// m_lockFd at -1 and so leaves the other holder's lock file in place.
Box::~Box()
{
    if (m_dataFd >= 0)
        ::close(m_dataFd);
    if (m_lockFd >= 0) {
        // Unlink while still holding the lock, so nobody can lock the file we are removing.
        ::unlink(nativePath(basePath() + QStringLiteral(".lock")).constData());
        ::close(m_lockFd);
    }
}

QString Box::basePath() const
{
    return m_directory + QLatin1Char('/') + m_name;
}

QString Box::dataPath() const
{
    return basePath() + QLatin1String(kDataExtension);
}

void Box::lock()
{
    const QByteArray path = nativePath(basePath() + QStringLiteral(".lock"));
    // The lock file may be unlinked by its holder between our open and our lock; a lock on a
    // removed file guards nothing, so retry until the locked file is the one at the path.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // O_CLOEXEC matters for the lock: a flock belongs to the open file description, so a
        // program started by this process would keep it alive by inheriting the descriptor.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            throw StoreError(
                QStringLiteral("box %1: cannot create its lock file: %2").arg(m_name, errnoText(errno)));
        // LOCK_NB makes a held lock fail at once instead of blocking the caller until the other
        // process ends.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                throw StoreError(QStringLiteral("box %1 is open in another process").arg(m_name));
            throw StoreError(QStringLiteral("box %1: cannot lock: %2").arg(m_name, errnoText(error)));
        }
        // Device and inode together identify a file. If the path now names another file, or none,
        // this lock is dropped and the next round opens the path anew.
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            if (::ftruncate(fd, 0) != 0) {
                ::close(fd);
                throw StoreError(QStringLiteral("box %1: cannot truncate its lock file").arg(m_name));
            }
            m_lockFd = fd;
            return;
        }
        ::close(fd);
    }
    throw StoreError(QStringLiteral("box %1: its lock file keeps changing").arg(m_name));
}

// Must run before load(), whose open creates a missing data file: the compaction file would then
// look like an unfinished copy and be removed along with the only values.
void Box::settleCompactionFile()
{
    const QString data = dataPath();
    const QString compaction = basePath() + QLatin1String(kCompactionExtension);
    if (!QFile::exists(compaction))
        return;
    if (QFile::exists(data)) {
        // A compaction that never reached its rename: the data file is still whole.
        QFile::remove(compaction);
        return;
    }
    debugLog(QStringLiteral("store: restoring the compacted file of box %1").arg(m_name));
    if (::rename(nativePath(compaction).constData(), nativePath(data).constData()) != 0)
        throw StoreError(
            QStringLiteral("box %1: cannot restore its compacted file: %2").arg(m_name, errnoText(errno)));
}

void Box::load()
{
    m_dataFd = ::open(nativePath(dataPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_dataFd < 0)
        throw StoreError(
            QStringLiteral("box %1: cannot open %2: %3").arg(m_name, dataPath(), errnoText(errno)));
    QByteArray& bytes = m_bytes;
    QString error;
    if (!readAll(m_dataFd, bytes, error))
        throw StoreError(QStringLiteral("box %1: cannot read: %2").arg(m_name, error));

    // Frames are replayed in file order, so the last one for a key wins. For put a, put a, delete
    // a, the first inserts, the second replaces and makes m_stale 1, the third erases and makes it
    // 2. A deletion of an absent key changes nothing.
    const store_frame::ReadResult read
        = store_frame::readFrames(bytes.constData(), bytes.size(), [this](store_frame::Frame& frame) {
              const auto [it, found] = locate(frame.key);
              if (found) {
                  ++m_stale;
                  if (frame.deletion)
                      m_entries.erase(it);
                  else
                      it->second = entryOf(frame);
              } else if (!frame.deletion) {
                  m_entries.emplace_hint(it, std::move(frame.key), entryOf(frame));
              }
          });
    // Thrown before anything is cut, so a refused file stays as it is on disk.
    if (!read.refusal.isEmpty())
        throw StoreError(QStringLiteral("box %1: %2").arg(m_name, read.refusal));

    m_fileSize = read.goodLength;
    // Bytes beyond goodLength did not parse. Of 1000 bytes with a goodLength of 940, the last 60
    // are copied aside first, then buffer and file are both cut to 940, so the next append lands
    // right behind the last good frame.
    if (read.goodLength < bytes.size()) {
        const qint64 dropped = bytes.size() - read.goodLength;
        const QString kept = keepDamaged(bytes.mid(qsizetype(read.goodLength)));
        bytes.truncate(qsizetype(read.goodLength));
        debugLog(QStringLiteral("store: recovering box %1: dropping %2 damaged bytes from offset %3, %4")
                     .arg(m_name)
                     .arg(dropped)
                     .arg(read.goodLength)
                     .arg(kept));
        if (::ftruncate(m_dataFd, read.goodLength) != 0 || (m_durable && !syncData(m_dataFd)))
            throw StoreError(
                QStringLiteral("box %1: cannot cut its damaged end: %2").arg(m_name, errnoText(errno)));
    }
}

QString Box::damagedPath() const
{
    return dataPath() + QLatin1String(kDamagedExtension);
}

// Reports its outcome as text instead of throwing, so load() can go on and log what became of the
// bytes.
QString Box::keepDamaged(const QByteArray& dropped) const
{
    const QString path = damagedPath();
    if (QFile::exists(path)) {
        // The earlier one keeps its own time in its name, so no cut tail is ever overwritten.
        const QString stamp = QFileInfo(path).lastModified().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString earlier = path + QLatin1Char('.') + stamp;
        // Tries the bare stamp first, then the stamp with -2, -3 and so on, for files that share
        // the same second.
        for (int n = 2; QFile::exists(earlier); ++n)
            earlier = path + QLatin1Char('.') + stamp + QLatin1Char('-') + QString::number(n);
        if (::rename(nativePath(path).constData(), nativePath(earlier).constData()) != 0)
            return QStringLiteral("not kept: cannot rename the earlier %1: %2").arg(path, errnoText(errno));
    }
    QFile file(path);
    // flush() must come before the sync: QFile buffers writes, and fdatasync covers just what the
    // system has been handed.
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(dropped) == dropped.size() && file.flush() && (!m_durable || syncData(file.handle()));
    if (!ok)
        return QStringLiteral("not kept: cannot write %1: %2").arg(path, file.errorString());
    return QStringLiteral("kept in %1 (%2 bytes)").arg(path).arg(dropped.size());
}

// textStart counts from the start of the frame, not of the file, so compaction can move a frame by
// changing `offset` alone. `units` stays uncounted for the new value.
Box::Entry Box::entryOf(const store_frame::Frame& frame)
{
    Entry entry;
    entry.offset = frame.offset;
    entry.length = frame.length;
    entry.textStart = quint16(frame.textStart);
    entry.textSize = frame.textSize;
    entry.valueType = frame.valueType;
    return entry;
}

std::optional<QString> Box::get(const QString& key) const
{
    const auto it = m_entries.find(BoxKey(key));
    if (it == m_entries.end() || it->second.valueType != store_frame::TextValue)
        return std::nullopt;
    return textOf(it->second);
}

// fromUtf8 makes its own copy, so the result outlives later changes to m_bytes. The entry must
// still point into the buffer as it is now.
QString Box::textOf(const Entry& entry) const
{
    return QString::fromUtf8(m_bytes.constData() + entry.offset + entry.textStart, entry.textSize);
}

namespace {

bool isContinuation(char byte)
{
    // UTF-8 bytes of the form 10xxxxxx continue a sequence; the others start one.
    return (uchar(byte) & 0xC0) == 0x80;
}

// What QString::fromUtf8 makes of well-formed UTF-8, counted: one code unit per sequence, two
// for a four-byte one.
qsizetype utf16Length(const char* bytes, qsizetype size)
{
    qsizetype units = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // An "a" (1 byte), an "é" (2 bytes) and an emoji (4 bytes) give 1 + 1 + 2 = 4 units:
        // continuation bytes add nothing, and a lead byte from 0xF0 adds a second unit for the
        // surrogate pair.
        units += !isContinuation(bytes[i]) + ((uchar(bytes[i]) & 0xF8) == 0xF0);
    }
    return units;
}

// The last `chars` code units of a value over `size` bytes, never starting on half a pair.
QString tailOf(const char* bytes, qsizetype size, qsizetype chars)
{
    // A code unit takes at most three bytes; a pair of them four.
    qsizetype start = std::max<qsizetype>(0, size - 3 * chars);
    // The start may fall inside a sequence, so it moves on to the next lead byte. For five "é" (10
    // bytes) and chars = 1 it begins at 7, moves to 8 and decodes one "é".
    while (start > 0 && start < size && isContinuation(bytes[start]))
        ++start;
    QString tail = QString::fromUtf8(bytes + start, size - start).right(chars);
    // right() may cut a pair in two; the half is dropped, so the result can be one unit shorter
    // than asked.
    if (!tail.isEmpty() && tail.front().isLowSurrogate())
        tail.remove(0, 1);
    return tail;
}

} // namespace

// A negative `chars` counts as 0 and gives an empty string, which differs from the none of an
// absent key.
std::optional<QString> Box::tail(const QString& key, qsizetype chars) const
{
    const auto it = m_entries.find(BoxKey(key));
    if (it == m_entries.end() || it->second.valueType != store_frame::TextValue)
        return std::nullopt;
    return tailOf(m_bytes.constData() + it->second.offset + it->second.textStart, it->second.textSize,
        std::max<qsizetype>(0, chars));
}

std::optional<Box::TextExcerpt> Box::excerpt(
    const QString& key, qsizetype headChars, qsizetype tailChars) const
{
    const auto it = m_entries.find(BoxKey(key));
    if (it == m_entries.end() || it->second.valueType != store_frame::TextValue)
        return std::nullopt;
    const char* bytes = m_bytes.constData() + it->second.offset + it->second.textStart;
    const qsizetype size = it->second.textSize;
    headChars = std::max<qsizetype>(0, headChars);
    tailChars = std::max<qsizetype>(0, tailChars);
    TextExcerpt out;
    // A code unit takes at most three bytes; a pair of them four.
    if (size <= 3 * (headChars + tailChars)) {
        // A short text is decoded whole. The limit also serves the other branch: there 3 *
        // headChars is less than `size`, so bytes[headBytes] lies inside the text.
        const QString whole = QString::fromUtf8(bytes, size);
        out.length = whole.size();
        out.head = whole.left(headChars);
    } else {
        // `units` is mutable so that this const method can keep the count for the next call.
        if (it->second.units == kUncounted) {
            it->second.units = quint32(utf16Length(bytes, size));
            ++g_lengthCounts;
        }
        out.length = it->second.units;
        // When the byte after the cut continues a sequence, the cut moves back to that sequence's
        // lead byte. For "aééé" (7 bytes) with headChars = 2 and tailChars = 0 it goes from 6 to
        // 5, decodes "aéé" and keeps "aé".
        qsizetype headBytes = 3 * headChars;
        while (headBytes > 0 && isContinuation(bytes[headBytes]))
            --headBytes;
        out.head = QString::fromUtf8(bytes, headBytes).left(headChars);
    }
    // Head and tail may overlap: "abc" with 2 and 2 gives "ab" and "bc". A caller that joins them
    // must compare their sizes with `length`.
    out.tail = tailOf(bytes, size, tailChars);
    if (!out.head.isEmpty() && out.head.back().isHighSurrogate())
        out.head.chop(1);
    return out;
}

// True for entries of non-text types too, for which get() returns none.
bool Box::containsKey(const QString& key) const
{
    return m_entries.find(BoxKey(key)) != m_entries.end();
}

// Can be shorter than keys(), so the two lists must not be paired by index.
QStringList Box::values() const
{
    QStringList out;
    out.reserve(qsizetype(m_entries.size()));
    for (const auto& [key, entry] : m_entries)
        if (entry.valueType == store_frame::TextValue)
            out.append(textOf(entry));
    return out;
}

QStringList Box::keys() const
{
    QStringList out;
    out.reserve(qsizetype(m_entries.size()));
    for (const auto& [key, entry] : m_entries)
        out.append(keyText(key));
    return out;
}

// Decodes the value at once, so it must run while the entry's bytes still lie at its offset.
BoxEvent Box::eventFor(const BoxKey& key, const std::optional<Entry>& entry) const
{
    if (!entry)
        return BoxEvent { keyText(key), std::nullopt, true };
    if (entry->valueType != store_frame::TextValue)
        return BoxEvent { keyText(key), std::nullopt, false };
    return BoxEvent { keyText(key), textOf(*entry), false };
}

void Box::put(const QString& key, const QString& value)
{
    putAll({ qMakePair(key, value) });
}

// Builds the whole batch in the buffer before the map is touched, so a bad entry is undone by
// cutting the buffer back to batchStart. If the second of two keys is too long, the first one's
// frame goes too.
void Box::putAll(const QList<QPair<QString, QString>>& entries)
{
    const qsizetype batchStart = m_bytes.size();
    std::vector<Change> changes;
    changes.reserve(size_t(entries.size()));
    for (const auto& [key, value] : entries) {
        // The buffer position is also the file position, because flush() writes pending bytes at
        // the offset they have here.
        const qint64 offset = m_bytes.size();
        const QStringView text(value);
        if (value.size() > kMaxValueUnits) {
            m_bytes.truncate(batchStart);
            throw StoreError(QStringLiteral("box %1: value too large").arg(m_name));
        }
        const auto appended = store_frame::appendFrame(m_bytes, key, &text);
        if (!appended) {
            m_bytes.truncate(batchStart); // nothing of the call is applied or written
            throw StoreError(QStringLiteral("box %1: key longer than 255 bytes").arg(m_name));
        }
        Entry entry;
        entry.offset = offset;
        entry.length = appended->length;
        entry.textStart = quint16(appended->textStart);
        entry.textSize = appended->textSize;
        entry.valueType = store_frame::TextValue;
        // A key given twice gets two changes; the later one wins in apply() and the earlier frame
        // counts as stale.
        changes.push_back(Change { BoxKey(key), entry });
    }
    commit(changes);
}

void Box::remove(const QString& key)
{
    if (!containsKey(key))
        return; // nothing to delete, nothing written
    std::vector<Change> changes;
    store_frame::appendFrame(m_bytes, key, nullptr); // a present key fits
    // The empty optional stands for the deletion and makes apply() erase the key.
    changes.push_back(Change { BoxKey(key), std::nullopt });
    commit(changes);
}

// Returns the entry when found, otherwise the place to insert before. With keys 1, 3, 5: 6 gives
// the end, 3 gives its own entry, and 4 gives the entry of 5 as the hint for emplace_hint.
std::pair<std::map<Box::BoxKey, Box::Entry>::iterator, bool> Box::locate(const BoxKey& key)
{
    auto it = m_entries.end();
    // Keys often come in ascending order (message arrival times): try the end before searching.
    if (!m_entries.empty() && std::prev(it)->first < key)
        return { it, false };
    it = m_entries.lower_bound(key);
    return { it, it != m_entries.end() && it->first == key };
}

void Box::apply(Change& change)
{
    const auto [it, found] = locate(change.key);
    // One step is recorded per change, even where nothing was replaced: replacesSecret() pairs
    // steps with changes by position, and a step without a previous entry tells rollBack() to
    // erase the key.
    Undo undo { change.key, std::nullopt };
    if (found) {
        ++m_stale;
        undo.previous = std::move(it->second);
        if (change.entry)
            it->second = *change.entry;
        else
            m_entries.erase(it);
    } else if (change.entry) {
        m_entries.emplace_hint(it, change.key, *change.entry);
    }
    m_undo.push_back(std::move(undo));
}

void Box::commit(std::vector<Change>& changes)
{
    if (changes.empty())
        return;
    // Listeners run inside this call and may write or clear. Comparing these two counters
    // afterwards shows whether that voided the changes made here.
    const quint64 rollbacks = m_rollbacks;
    const quint64 epoch = m_epoch;
    // Taken when nothing is pending yet, so a nested write keeps the count from before the outer
    // call, which is the state a rollback returns to.
    if (m_undo.empty())
        m_staleBeforePending = m_stale;
    // The frames' bytes are already pending; apply them all, then announce them. Whether they go
    // out in one rewrite is settled first: a listener's own write may flush them.
    for (Change& change : changes)
        apply(change);
    m_rewrite = m_rewrite || replacesSecret(changes);
    // Events are built only when someone listens, so bulk writes of a quiet box stay cheap, and
    // all before the first goes out: a listener's own write may compact the bytes they point at.
    std::vector<BoxEvent> events;
    // Covers the whole signal, so one listener is enough to have events built for the batch.
    if (isSignalConnected(QMetaMethod::fromSignal(&Box::changed))) {
        events.reserve(changes.size());
        for (const Change& change : changes)
            events.push_back(eventFor(change.key, change.entry));
    }
    try {
        for (const BoxEvent& event : events) {
            if (m_epoch != epoch)
                break; // a listener's write failed or cleared the box: these events are void
            emit changed(event);
        }
    } catch (...) {
        flush(); // a throwing listener must not leave applied frames unwritten
        throw;
    }
    // Finds nothing to do when a listener's write has already flushed these frames along with its
    // own.
    flush();
    // A listener may have caught the error of its nested write, whose rollback undid this call's
    // frames as well. The flush above then sees no pending bytes, so the caller learns of the loss
    // here.
    if (m_rollbacks != rollbacks)
        throw StoreError(QStringLiteral("box %1: write failed and was undone").arg(m_name));
}

// The pending part runs from m_fileSize to the end of m_bytes and may hold frames of several
// nested calls; they succeed or are undone together.
void Box::flush()
{
    const qint64 before = m_fileSize;
    const qint64 size = m_bytes.size() - before;
    if (size == 0)
        return;
    // Moved out before anything can fail, so that writes made by listeners during a rollback start
    // with an empty undo list.
    std::vector<Undo> undo = std::exchange(m_undo, {});
    // When the rewrite fails, control falls through to the plain append, for which the buffer is
    // still unchanged.
    if (std::exchange(m_rewrite, false) && rewriteAway())
        return; // the file holds the current values alone, these frames' own among them
    if (!writeAt(m_dataFd, m_bytes.constData() + before, size, before)
        || (m_durable && !syncData(m_dataFd))) {
        // Saved now, since the ftruncate below may change errno.
        const QString reason = errnoText(errno);
        // Cut the file back too, so a partly written frame cannot come back at the next open.
        if (::ftruncate(m_dataFd, before) != 0 || (m_durable && !syncData(m_dataFd)))
            debugLog(QStringLiteral("store: box %1: cannot cut back a failed write: %2")
                         .arg(m_name, errnoText(errno)));
        // Buffer and counters are set back before rollBack() emits, because its listeners may read
        // or write this box.
        m_bytes.truncate(qsizetype(before));
        m_stale = m_staleBeforePending;
        ++m_rollbacks;
        ++m_epoch;
        rollBack(std::move(undo));
        throw StoreError(QStringLiteral("box %1: write failed: %2").arg(m_name, reason));
    }
    // Moves on only after the bytes are written and, for a durable box, synced.
    m_fileSize = before + size;
    maybeCompact();
}

// If k held "a" and the pending writes set "b" and then "c", the steps hold "a" and "b"; the first
// one is kept, so k returns to "a". That entry's bytes lie in the written part, which flush() did
// not cut.
void Box::rollBack(std::vector<Undo> undo)
{
    // Each key goes back to what it held before the first undone change, announced once.
    std::vector<Undo> originals;
    for (Undo& step : undo) {
        const bool seen = std::any_of(
            originals.begin(), originals.end(), [&](const Undo& o) { return o.key == step.key; });
        if (!seen)
            originals.push_back(std::move(step));
    }
    // The whole map is restored before the first event, so a listener does not see a half undone
    // batch.
    for (const Undo& original : originals) {
        if (original.previous)
            m_entries.insert_or_assign(original.key, *original.previous);
        else
            m_entries.erase(original.key);
    }
    for (auto it = originals.rbegin(); it != originals.rend(); ++it)
        emit changed(eventFor(it->key, it->previous));
}

void Box::clear()
{
    // The file is emptied first: if this throws, the map and the buffer have not been touched.
    if (::ftruncate(m_dataFd, 0) != 0 || (m_durable && !syncData(m_dataFd)))
        throw StoreError(QStringLiteral("box %1: cannot clear: %2").arg(m_name, errnoText(errno)));
    // Collected before the map is emptied, as the events below need the names.
    QStringList removed = keys();
    m_entries.clear();
    m_bytes.clear();
    m_undo.clear();
    m_rewrite = false; // nothing is left to keep out
    // Stops a commit() that is still announcing changes further up the call stack; their bytes are
    // gone.
    ++m_epoch;
    m_fileSize = 0;
    m_stale = 0;
    for (const QString& key : removed)
        emit changed(BoxEvent { key, std::nullopt, true });
}

void Box::maybeCompact()
{
    // Both limits must be passed. With 100 keys, 15 percent is 15, so the fixed limit decides and
    // the 61st stale frame triggers it; with 1000 keys, 100 stale frames are not enough but 200
    // are.
    if (m_stale > 60 && double(m_stale) > 0.15 * double(m_entries.size()))
        compactFile();
}

void Box::compact()
{
    if (m_bytes.size() != m_fileSize)
        throw StoreError(QStringLiteral("box %1: cannot compact while a write is pending").arg(m_name));
    if (const std::optional<QString> failure = compactFile())
        throw StoreError(QStringLiteral("box %1: compaction failed: %2").arg(m_name, *failure));
}

bool Box::flags(const QString& older, const std::optional<QString>& now) const
{
    try {
        // An exception counts as a yes, which costs at most a rewrite that keeps the current
        // values.
        return m_secretRule(older, now);
    } catch (...) {
        return true;
    }
}

bool Box::replacesSecret(const std::vector<Change>& changes) const
{
    if (!m_secretRule)
        return false;
    // apply() left one undo step per change, in the same order, at the end.
    const size_t first = m_undo.size() - changes.size();
    // With 5 undo steps and 2 changes, `first` is 3, so steps 3 and 4 belong to changes 0 and 1.
    // The replaced texts can still be decoded because the buffer keeps their frames until a
    // rewrite.
    for (size_t i = 0; i < changes.size(); ++i) {
        const std::optional<Entry>& previous = m_undo[first + i].previous;
        if (!previous || previous->valueType != store_frame::TextValue)
            continue;
        const std::optional<Entry>& entry = changes[i].entry;
        if (flags(textOf(*previous), entry ? std::optional<QString>(textOf(*entry)) : std::nullopt))
            return true;
    }
    return false;
}

bool Box::holdsStaleSecret() const
{
    bool found = false;
    // Scans the written part alone; pending frames lie beyond m_fileSize.
    store_frame::readFrames(m_bytes.constData(), m_fileSize, [&](store_frame::Frame& frame) {
        if (found || frame.valueType != store_frame::TextValue)
            return;
        const auto it = m_entries.find(frame.key);
        const bool present = it != m_entries.end() && it->second.valueType == store_frame::TextValue;
        // The offset tells a key's current frame from its older ones, which share the key.
        if (it != m_entries.end() && it->second.offset == frame.offset)
            return; // the current value
        const char* text = m_bytes.constData() + frame.offset + frame.textStart;
        // A text like the current one holds nothing the current one does not (a save of the same
        // record), so the rule need not read it.
        if (present && it->second.textSize == frame.textSize
            && std::memcmp(
                   text, m_bytes.constData() + it->second.offset + it->second.textStart, frame.textSize)
                == 0)
            return;
        // For a key since removed, or one that now holds no text, the rule is given none as the
        // present text.
        found = flags(QString::fromUtf8(text, frame.textSize),
            present ? std::optional<QString>(textOf(it->second)) : std::nullopt);
    });
    return found;
}

void Box::keepSecretsOut(SecretRule rule, const QString& failureLine)
{
    // Both are stored before the scan, which asks the rule and may end in a rewrite that logs with
    // this line.
    m_secretRule = std::move(rule);
    m_secretStays = failureLine;
    // No stale frame after a compaction: a start with nothing to do reads nothing.
    if (m_stale == 0 || !holdsStaleSecret())
        return;
    if (m_bytes.size() != m_fileSize)
        m_rewrite = true; // given from inside a change event: the pending write rewrites the file
    else
        rewriteAway();
}

// Reports failure instead of throwing, so flush() can fall back to appending and keepSecretsOut()
// can return normally.
bool Box::rewriteAway()
{
    const std::optional<QString> failure = compactFile();
    if (failure)
        debugLog(m_secretStays + *failure);
    return !failure;
}

// Until the rename succeeds the box's fields are untouched, so a failure needs no undo beyond
// removing the copy. Entries of pending frames are copied too, since their bytes are already in
// m_bytes; this is how flush() writes them through a rewrite.
std::optional<QString> Box::compactFile()
{
    const QString compactionPath = basePath() + QLatin1String(kCompactionExtension);
    // Takes finished text, not errno, because close() and the removal may change errno before it
    // is logged.
    const auto fail = [&](const QString& why, int fd) -> std::optional<QString> {
        if (fd >= 0)
            ::close(fd);
        QFile::remove(compactionPath);
        debugLog(QStringLiteral("store: compaction of box %1 failed, data file kept: %2").arg(m_name, why));
        return why;
    };

    // The current values' frames, in the order they lie in the data file.
    std::vector<Entry*> live;
    // Pointers into the map stay valid as long as no entry is erased, and nothing here adds or
    // erases one. They are used again below to set the new offsets.
    live.reserve(m_entries.size());
    for (auto& [key, entry] : m_entries)
        live.push_back(&entry);
    std::sort(live.begin(), live.end(), [](const Entry* a, const Entry* b) { return a->offset < b->offset; });

    struct stat st;
    if (::fstat(m_dataFd, &st) != 0)
        return fail(errnoText(errno), -1);
    if (st.st_size < m_fileSize)
        return fail(QStringLiteral("the data file is shorter than its frames"), -1);
    QByteArray out;
    // Summed first so that the copy is allocated once.
    qint64 total = 0;
    for (const Entry* e : live)
        total += e->length;
    out.reserve(qsizetype(total));
    for (const Entry* e : live)
        out.append(m_bytes.constData() + e->offset, e->length);

    const int fd
        = ::open(nativePath(compactionPath).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(errnoText(errno), -1);
    // Synced before the rename: otherwise a crash could leave the new name on disk with its
    // content missing, and the old file gone.
    if (!writeAt(fd, out.constData(), out.size(), 0) || (m_durable && !syncData(fd)))
        return fail(errnoText(errno), fd);
    if (::rename(nativePath(compactionPath).constData(), nativePath(dataPath()).constData()) != 0)
        return fail(errnoText(errno), fd);
    // The new file is already in place, so a failed directory sync is logged and the compaction
    // still counts as done.
    if (m_durable && !syncDirectory(m_directory))
        debugLog(QStringLiteral("store: box %1: cannot sync its directory after compaction").arg(m_name));

    // The renamed compaction file is the data file now; keep writing through its descriptor.
    ::close(m_dataFd);
    m_dataFd = fd;
    qint64 offset = 0;
    // If frames of 40, 50 and 30 bytes lie at 0, 40 and 90 and the first is stale, the copy has 80
    // bytes and the other two move to 0 and 50.
    for (Entry* e : live) {
        e->offset = offset;
        offset += e->length;
    }
    m_fileSize = offset;
    // Swapped together with the offsets above: old offsets into the new buffer would read the
    // wrong bytes.
    m_bytes = std::move(out);
    m_stale = 0;
    return std::nullopt;
}

namespace store {

void init(const QString& directory)
{
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(directory))
        throw StoreError(QStringLiteral("cannot create the store directory %1").arg(directory));
    // Lets BoxEvent travel through queued signal connections, which copy their arguments by
    // registered type.
    qRegisterMetaType<BoxEvent>();
    // Made absolute so that a later change of the working directory does not move the store.
    StoreRegistry::instance().m_directory = QDir(directory).absolutePath();
}

// Empty before init().
QString directory()
{
    return StoreRegistry::instance().m_directory;
}

// The registry keeps ownership; callers must not delete the box.
Box* openBox(const QString& name)
{
    return StoreRegistry::instance().open(name);
}

Box* box(const QString& name)
{
    Box* found = StoreRegistry::instance().find(name.toLower());
    if (!found)
        throw StoreError(QStringLiteral("box %1 is not open").arg(name));
    return found;
}

// Destroys the box, so pointers from openBox() or box() dangle afterwards. A name that is not open
// is ignored.
void closeBox(const QString& name)
{
    StoreRegistry::instance().m_boxes.erase(name.toLower());
}

void closeAll()
{
    StoreRegistry::instance().m_boxes.clear();
}

namespace testing {

void failWrite(int nth, qint64 writtenBytes, int count)
{
    // The three values are shared by the boxes of the process, so a write to another box counts
    // down as well.
    g_failCountdown = nth;
    g_failCount = count;
    g_failWritten = writtenBytes;
}

// Ends a planned failure that has not happened yet; the length count is left alone.
void clearWriteFailure()
{
    g_failCountdown = 0;
    g_failCount = 0;
    g_failWritten = 0;
}

// Grows over the whole process, so a test should compare the values before and after.
quint64 lengthCounts()
{
    return g_lengthCounts;
}

} // namespace testing

} // namespace store
