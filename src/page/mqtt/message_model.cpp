/*
 * Keeps a sorted list of store keys as rows and turns store events into model signals; record text
 * is fetched from the box by key when a role or card asks for it. A key past the last one waits in
 * m_pending, a rewritten listed key is announced at once, and a deletion or an out-of-order key
 * sets m_needsReset. The zero-interval timer then runs applyPending(), which either reads all keys
 * again or inserts the waiting ones as one block.
 */
#include "page/mqtt/message_model.h"

#include "entity/mqtt_message_record.h"
#include "platform/store.h"

#include <QDateTime>
#include <QLocale>
#include <QTimer>

#include <algorithm>

namespace {

// What a card reads of its record's end: the "time" member that closes it.
constexpr qsizetype kTailChars = 48;

} // namespace

MqttMessageModel::MqttMessageModel(Box* box, QObject* parent)
    : QAbstractListModel(parent)
    , m_box(box)
    , m_keys(box->keys())
    , m_apply(new QTimer(this))
{
    // Starting it again while it is running only restarts it, so many events before the loop turns
    // end in one applyPending().
    m_apply->setSingleShot(true);
    m_apply->setInterval(0);
    connect(m_apply, &QTimer::timeout, this, &MqttMessageModel::applyPending);
    connect(box, &Box::changed, this, &MqttMessageModel::onChanged);
}

int MqttMessageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

QVariant MqttMessageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_keys.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_box->get(m_keys.at(index.row())).value_or(QString());
    if (role == TimeRole)
        return timeText(m_box->tail(m_keys.at(index.row()), kTailChars).value_or(QString()));
    if (role == Qt::AccessibleTextRole) {
        const Card shown = card(index.row());
        QString text = shown.time + QLatin1Char('\n') + shown.shown;
        if (shown.cut())
            text += QLatin1Char('\n') + shown.moreText();
        return text;
    }
    return {};
}

MqttMessageModel::Card MqttMessageModel::card(int row) const
{
    Card card;
    if (row < 0 || row >= m_keys.size())
        return card;
    const std::optional<Box::TextExcerpt> part = m_box->excerpt(m_keys.at(row), kShownChars, kTailChars);
    // A record gone from the box leaves the card empty with length 0, so cut() is false and no
    // extra line appears.
    if (!part)
        return card;
    card.time = timeText(part->tail);
    card.shown = part->head;
    card.length = part->length;
    return card;
}

QString MqttMessageModel::keyAt(int row) const
{
    return row >= 0 && row < m_keys.size() ? m_keys.at(row) : QString();
}

int MqttMessageModel::rowOf(const QString& key) const
{
    // Keys are listed in key order.
    const auto found = std::lower_bound(m_keys.cbegin(), m_keys.cend(), key);
    // lower_bound gives the place where the key would go, so the equality test tells a listed key
    // from a missing one.
    return found != m_keys.cend() && *found == key ? int(found - m_keys.cbegin()) : -1;
}

QString MqttMessageModel::Card::moreText() const
{
    // A record of 40000 characters shows 32768, so the line says 7,232 more.
    return QStringLiteral("… %1 more characters not shown; copying takes the whole record")
        .arg(QLocale(QLocale::English).toString(qlonglong(length - shown.size())));
}

QString MqttMessageModel::timeText(const QString& record)
{
    const std::optional<qint64> ms = mqtt_message_record::arrivalTime(record);
    if (!ms)
        return {};
    return QDateTime::fromMSecsSinceEpoch(*ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

void MqttMessageModel::onChanged(const BoxEvent& event)
{
    // Once a reset is due, the full read covers later events too, so they need no sorting.
    if (!m_needsReset) {
        // With "a" and "b" listed and "c" pending, "d" is appended and "b" is a rewrite. A second
        // "c" is not past the last key nor yet in m_keys, so it leads to a reset.
        const QString& last
            = m_pending.isEmpty() ? (m_keys.isEmpty() ? QString() : m_keys.last()) : m_pending.last();
        const bool appends = !event.deleted && (last.isEmpty() || last < event.key);
        if (appends) {
            m_pending.append(event.key);
        } else if (const int row = event.deleted ? -1 : rowOf(event.key); row < 0) {
            m_needsReset = true; // out of order or removed: rare, read the keys again
        } else {
            emit dataChanged(index(row), index(row)); // a key written again keeps its place
            return;
        }
    }
    m_apply->start();
}

void MqttMessageModel::applyPending()
{
    if (m_needsReset) {
        beginResetModel();
        // The full read takes the place of the pending keys, which are dropped so that they are
        // not inserted a second time.
        m_keys = m_box->keys();
        m_pending.clear();
        m_needsReset = false;
        endResetModel();
        return;
    }
    if (m_pending.isEmpty())
        return;
    const int first = int(m_keys.size());
    // The last row is inclusive: 10 rows and 3 pending keys announce 10 to 12.
    beginInsertRows(QModelIndex(), first, first + int(m_pending.size()) - 1);
    m_keys.append(m_pending);
    m_pending.clear();
    endInsertRows();
}
