#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <QStyledItemDelegate>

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

    explicit MqttMessageModel(Box* box, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Editable only so the view opens a card's whole record in its read-only editor.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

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

// Draws one message as a light grey card: the time in bold with a copy icon, then the record.
// Every card has the same height (so a long list lays out at once); a record longer than the
// card's lines ends in an ellipsis, and a click opens the whole record, selectable, in place.
class MqttMessageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int textLines = 3;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override { }
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // Where a card's parts lie within its row.
    static QRect cardRect(const QRect& row);
    static QRect copyIconRect(const QRect& row);
    static QRect textRect(const QRect& row);

signals:
    void copied(const QString& record);
};

// The list itself: a view over the model with the card delegate.
class MqttMessageList : public QListView {
    Q_OBJECT
public:
    explicit MqttMessageList(::Box* box, QWidget* parent = nullptr);
    MqttMessageModel* messages() const { return m_model; }
    MqttMessageDelegate* cards() const { return m_delegate; }

private:
    MqttMessageModel* m_model;
    MqttMessageDelegate* m_delegate;
};
