/*
 * Stores periods in a plain list searched from the front, which preserves insertion order. set()
 * keeps keys unique by replacing a match before it would append, and keys() and values() walk the
 * same list, so equal positions belong to one period.
 */
#include "bloc/bulletin/period_map.h"

#include <algorithm>

void PeriodMap::set(qint64 key, qint64 value)
{
    for (Entry& entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({ key, value });
}

bool PeriodMap::remove(qint64 key)
{
    // removeIf gives the number removed, so an absent key yields false.
    return m_entries.removeIf([key](const Entry& entry) { return entry.first == key; }) > 0;
}

std::optional<qint64> PeriodMap::value(qint64 key) const
{
    const auto found
        = std::find_if(m_entries.begin(), m_entries.end(), [key](const Entry& e) { return e.first == key; });
    return found == m_entries.end() ? std::nullopt : std::optional<qint64>(found->second);
}

QList<qint64> PeriodMap::keys() const
{
    QList<qint64> list;
    for (const Entry& entry : m_entries)
        list.append(entry.first);
    return list;
}

QList<qint64> PeriodMap::values() const
{
    QList<qint64> list;
    for (const Entry& entry : m_entries)
        list.append(entry.second);
    return list;
}
