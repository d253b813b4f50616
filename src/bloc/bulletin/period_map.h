#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>
#include <utility>

// The play periods of a bulletin: start second of the day -> stop second of the day (above 99)
// or play count (99 or less). Entries keep the order they were first stored in: storing under a
// key already there replaces its value in place, a key removed and stored again goes last.
// Periods may overlap; they are kept and sent as stored, never sorted or merged.
class PeriodMap {
public:
    using Entry = std::pair<qint64, qint64>;

    void set(qint64 key, qint64 value);
    bool remove(qint64 key);
    std::optional<qint64> value(qint64 key) const;

    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    const QList<Entry>& entries() const { return m_entries; }
    QList<qint64> keys() const;
    QList<qint64> values() const;

    // Rewrites every value in place, in order.
    template <typename F> void transformValues(F&& f)
    {
        for (Entry& entry : m_entries)
            entry.second = f(entry.first, entry.second);
    }

    friend bool operator==(const PeriodMap&, const PeriodMap&) = default;

private:
    QList<Entry> m_entries;
};
