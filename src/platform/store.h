#pragma once

// The local store: named boxes of text values under text keys, each kept whole in memory and
// in a data file of checksummed frames (platform/store_frame.h) in one directory. A box holds an
// exclusive lock on "<name>.lock" while it is open, so a second process cannot open it.

#include "platform/store_frame.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// One applied frame: a key with its new value (none when the value is not text), or a deletion.
struct BoxEvent {
    QString key;
    std::optional<QString> value;
    bool deleted = false;
};
Q_DECLARE_METATYPE(BoxEvent)

class Box : public QObject {
    Q_OBJECT
public:
    // Data and compaction file extensions; the lock file is "<name>.lock".
    static constexpr const char* kDataExtension = ".hive";
    static constexpr const char* kCompactionExtension = ".hivec";
    // Added to the data file's name for the bytes the latest recovery cut off; an earlier such
    // file is renamed with its time appended.
    static constexpr const char* kDamagedExtension = ".damaged";

    ~Box() override;

    QString name() const { return m_name; }
    QString dataPath() const;
    QString damagedPath() const;

    // None for an absent key, a value of type none, or a value of any non-text type.
    std::optional<QString> get(const QString& key) const;
    // A bounded look at a text value that may be long: its first `headChars` and last
    // `tailChars` characters (UTF-16 code units, never half a surrogate pair) and the length of
    // the whole, without decoding what lies between. The length is counted once per value and
    // kept with it, so a card laid out again costs what it shows. None as for get().
    struct TextExcerpt {
        QString head;
        QString tail;
        qsizetype length = 0;
    };
    std::optional<TextExcerpt> excerpt(const QString& key, qsizetype headChars, qsizetype tailChars) const;
    // The last `chars` characters alone, as excerpt() gives them, reading nothing before them.
    std::optional<QString> tail(const QString& key, qsizetype chars) const;
    bool containsKey(const QString& key) const;
    // Text values in key order; keys of other value types are skipped.
    QStringList values() const;
    // Every key in key order; integer keys as decimal text.
    QStringList keys() const;
    int length() const { return int(m_entries.size()); }

    // Writes reach the operating system before they return (and the disk, for every box but
    // "hive-subscription"). A failed write is undone in memory and in the file, the undo is
    // announced through `changed`, and StoreError is thrown.
    void put(const QString& key, const QString& value);
    void putAll(const QList<QPair<QString, QString>>& entries);
    void remove(const QString& key);
    void clear();
    // Rewrites the data file with the current values' frames only, as the stale thresholds do by
    // themselves: afterwards nothing that a later write replaced or removed lies in the file.
    // StoreError when it fails (the data file is then kept as it was) or when called from inside
    // a change event, while frames are still unwritten.
    void compact();

    // What a box that holds secrets must not keep in its file: given a key's older text (the value
    // a write replaces, or a frame that a later write replaced) and its text now (none once
    // removed), whether the older holds a secret in the clear that the text now does not. It must
    // not throw; a rule that does is taken to flag the text.
    using SecretRule = std::function<bool(const QString& older, const std::optional<QString>& now)>;
    // From now on, a write that replaces or removes a value the rule flags is written in one step:
    // the current values' frames, the write's own included, are written beside the data file as
    // "<name>.hivec", synced and renamed over it, so that a crash leaves either the file before
    // the write or the one after it, and the flagged frame is in neither. And at once, when the
    // data file still holds a flagged frame (a crash came between a write and its compaction),
    // the box is compacted; a file without stale frames costs nothing to look through. Where such
    // a rewrite fails, the failure is logged after `failureLine` (which names no secret), the
    // write is appended as any other and stands, and the frame stays until the next rewrite or
    // the next time the rule is given (at the next start).
    void keepSecretsOut(SecretRule rule, const QString& failureLine);

signals:
    void changed(const BoxEvent& event);

private:
    friend class StoreRegistry;
    using BoxKey = store_frame::BoxKey;

    static constexpr quint32 kUncounted = 0xFFFFFFFF; // more units than a frame's text can hold
    struct Entry {
        qint64 offset = 0; // where its frame lies in the data file (and in m_bytes)
        quint32 length = 0;
        quint32 textSize = 0;
        quint16 textStart = 0; // see store_frame::Frame
        quint8 valueType = store_frame::NoneValue;
        // The text's length in UTF-16 code units, counted by the first excerpt() that needs it.
        // It goes with the entry, which a write replaces, so it never outlives its value.
        mutable quint32 units = kUncounted;
    };
    struct Change {
        BoxKey key;
        std::optional<Entry> entry; // none: a deletion
    };
    struct Undo {
        BoxKey key;
        std::optional<Entry> previous;
    };

    Box(const QString& directory, const QString& name);
    void lock();
    void settleCompactionFile();
    void load();
    QString keepDamaged(const QByteArray& dropped) const; // what became of them, for the log

    QString basePath() const;
    void commit(std::vector<Change>& changes);
    std::pair<std::map<BoxKey, Entry>::iterator, bool> locate(const BoxKey& key);
    void apply(Change& change);
    void flush();
    void rollBack(std::vector<Undo> undo);
    void maybeCompact();
    std::optional<QString> compactFile(); // the failure, logged, with the data file kept
    bool flags(const QString& older, const std::optional<QString>& now) const;
    bool replacesSecret(const std::vector<Change>& changes) const;
    bool holdsStaleSecret() const;
    bool rewriteAway(); // compactFile() for a secret; false, logged, when it fails
    BoxEvent eventFor(const BoxKey& key, const std::optional<Entry>& entry) const;
    QString textOf(const Entry& entry) const;
    static Entry entryOf(const store_frame::Frame& frame);

    QString m_directory;
    QString m_name;
    bool m_durable = true;
    int m_lockFd = -1;
    int m_dataFd = -1;
    qint64 m_fileSize = 0; // bytes of the data file that hold written frames
    qint64 m_stale = 0;
    std::map<BoxKey, Entry> m_entries;

    // The data file's frames as they lie on disk, followed by the frames applied in memory but
    // not yet written (m_undo says what they replaced). Values are read from here, so a box
    // costs about its file size in memory. A write made from inside a change listener lands
    // behind the frames of the call that raised the event, so the file keeps the order of the
    // memory changes.
    QByteArray m_bytes;
    std::vector<Undo> m_undo;
    qint64 m_staleBeforePending = 0;
    quint64 m_rollbacks = 0;
    quint64 m_epoch = 0; // bumped by a rollback or a clear: pending events are void

    SecretRule m_secretRule;
    QString m_secretStays; // the line a failed rewrite is logged after
    bool m_rewrite = false; // the pending frames go out in one rewrite of the whole file
};

namespace store {

// Sets the directory the boxes live in, creating it when missing.
void init(const QString& directory);
QString directory();

// Opens the box (name case-insensitive) or returns it when already open. Throws StoreError when
// another process holds its lock, a frame is refused, or the files cannot be read or written.
Box* openBox(const QString& name);
// The open box of that name; StoreError when it is not open.
Box* box(const QString& name);

// Closing releases and deletes the lock file. The tool closes its boxes once its window has gone.
void closeBox(const QString& name);
void closeAll();

namespace testing {
// Makes the nth write to a box file from now on (1 = the next; appends and compaction copies
// both count) store only `writtenBytes` of its bytes and then fail as a full disk would, and the
// `count` - 1 writes after it fail the same way.
void failWrite(int nth, qint64 writtenBytes = 0, int count = 1);
void clearWriteFailure();
// How many times excerpt() has counted the length of a whole value, in any box.
quint64 lengthCounts();
} // namespace testing

} // namespace store
