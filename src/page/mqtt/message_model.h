#pragma once

#include <QAbstractListModel>
#include <QStringList>

class Box;
class QTimer;
struct BoxEvent;

// The received messages of "hive-subscription" as a list model, oldest first. It holds the keys
// only and reads each record from the box when it is drawn. Store events are gathered and reach
// the view in one insertion per turn of the event loop, so a flood costs one layout per batch.
class MqttMessageModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int TimeRole = Qt::UserRole + 1; // the card's first line
    // A card shows its record whole up to this many characters: a JSON document of tens of
    // kilobytes shows whole, and laying out one card stays within a few milliseconds. Past it, a
    // line says how much more the record holds; copying still takes the whole record.
    static constexpr qsizetype kShownChars = 32 * 1024;

    // What one card shows, read without decoding more of the record than that.
    struct Card {
        QString time; // the first line
        QString shown; // the record, or its first kShownChars characters
        qsizetype length = 0; // of the whole record
        bool cut() const { return shown.size() < length; }
        // The line under a cut record: how much more it holds.
        QString moreText() const;
    };

    explicit MqttMessageModel(Box* box, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The display role is the whole record as stored; the accessible text is what its card shows.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Card card(int row) const;
    // The store key of a row, and the row of a key (-1 when it is not listed).
    QString keyAt(int row) const;
    int rowOf(const QString& key) const;

    // The record's "time" member as local date and time to the millisecond.
    static QString timeText(const QString& record);

private:
    void onChanged(const BoxEvent& event);
    void applyPending();

    Box* m_box;
    QStringList m_keys;
    QStringList m_pending; // keys to append after the last one
    bool m_needsReset = false;
    QTimer* m_apply;
};
