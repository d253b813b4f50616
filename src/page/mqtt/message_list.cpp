#include "page/mqtt/message_list.h"

#include "entity/mqtt_message_record.h"
#include "platform/store.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

using namespace palette_colors;

namespace {

constexpr int kMargin = 5; // around a card
constexpr int kPadding = 10; // inside a card
constexpr int kTimeHeight = 20;
constexpr int kLineHeight = 18;
constexpr int kIconSize = 15;

QFont timeFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(14);
    font.setBold(true);
    return font;
}

QFont recordFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(13);
    return font;
}

} // namespace

MqttMessageModel::MqttMessageModel(Box* box, QObject* parent)
    : QAbstractListModel(parent)
    , m_box(box)
    , m_keys(box->keys())
    , m_apply(new QTimer(this))
{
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
    if (role != Qt::DisplayRole && role != TimeRole && role != Qt::AccessibleTextRole)
        return {};
    const QString record = m_box->get(m_keys.at(index.row())).value_or(QString());
    return role == TimeRole ? QVariant(timeText(record)) : QVariant(record);
}

Qt::ItemFlags MqttMessageModel::flags(const QModelIndex& index) const
{
    return QAbstractListModel::flags(index) | (index.isValid() ? Qt::ItemIsEditable : Qt::NoItemFlags);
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
    if (!m_needsReset) {
        const QString& last
            = m_pending.isEmpty() ? (m_keys.isEmpty() ? QString() : m_keys.last()) : m_pending.last();
        const bool appends = !event.deleted && (last.isEmpty() || last < event.key);
        if (appends) {
            m_pending.append(event.key);
        } else if (event.deleted || !std::binary_search(m_keys.cbegin(), m_keys.cend(), event.key)) {
            m_needsReset = true; // out of order or removed: rare, read the keys again
        } else {
            const int row
                = int(std::lower_bound(m_keys.cbegin(), m_keys.cend(), event.key) - m_keys.cbegin());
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
        m_keys = m_box->keys();
        m_pending.clear();
        m_needsReset = false;
        endResetModel();
        return;
    }
    if (m_pending.isEmpty())
        return;
    const int first = int(m_keys.size());
    beginInsertRows(QModelIndex(), first, first + int(m_pending.size()) - 1);
    m_keys.append(m_pending);
    m_pending.clear();
    endInsertRows();
}

QRect MqttMessageDelegate::cardRect(const QRect& row)
{
    return row.adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

QRect MqttMessageDelegate::copyIconRect(const QRect& row)
{
    const QRect card = cardRect(row);
    return QRect(card.left() + kPadding + 200, card.top() + kPadding + (kTimeHeight - kIconSize) / 2,
        kIconSize, kIconSize);
}

QRect MqttMessageDelegate::textRect(const QRect& row)
{
    const QRect card = cardRect(row).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    return QRect(card.left(), card.top() + kTimeHeight + 4, card.width(), textLines * kLineHeight);
}

QSize MqttMessageDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(200, 2 * (kMargin + kPadding) + kTimeHeight + 4 + textLines * kLineHeight);
}

void MqttMessageDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect);
    QPainterPath shape;
    shape.addRoundedRect(card, 8, 8);
    painter->fillPath(shape, withOpacity(lightGrey, 0.6));

    const QRect inner = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    painter->setPen(black);
    painter->setFont(timeFont(option.font));
    painter->drawText(QRect(inner.left(), inner.top(), 200, kTimeHeight), Qt::AlignLeft | Qt::AlignVCenter,
        index.data(MqttMessageModel::TimeRole).toString());
    icons::icon(icons::Kind::Copy, blueGrey).paint(painter, copyIconRect(option.rect));

    // The record, wrapped to the card's lines, the last one cut with an ellipsis.
    const QString record = index.data().toString();
    const QRect text = textRect(option.rect);
    const QFont font = recordFont(option.font);
    painter->setFont(font);
    painter->setPen(nearBlack);
    const QFontMetrics metrics(font);
    QTextLayout layout(record, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    for (int n = 0; n < textLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(text.width());
        const int y = text.top() + n * kLineHeight;
        if (n == textLines - 1 && line.textStart() + line.textLength() < record.size()) {
            const QString rest = record.mid(line.textStart()).simplified();
            painter->drawText(QRect(text.left(), y, text.width(), kLineHeight),
                Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(rest, Qt::ElideRight, text.width()));
            break;
        }
        painter->drawText(QRect(text.left(), y, text.width(), kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
            record.mid(line.textStart(), line.textLength()).remove(QLatin1Char('\n')));
    }
    layout.endLayout();
    painter->restore();
}

bool MqttMessageDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (copyIconRect(option.rect).adjusted(-3, -3, 3, 3).contains(mouse->position().toPoint())) {
            const QString record = index.data().toString();
            QGuiApplication::clipboard()->setText(record);
            emit copied(record);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget* MqttMessageDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QPlainTextEdit(parent);
    editor->setReadOnly(true);
    editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    editor->setFont(recordFont(parent->font()));
    editor->setAccessibleName(QStringLiteral("message record"));
    return editor;
}

void MqttMessageDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor))
        if (text->toPlainText().isEmpty())
            text->setPlainText(index.data().toString());
}

void MqttMessageDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(textRect(option.rect).adjusted(-4, -2, 4, 2));
}

MqttMessageList::MqttMessageList(::Box* box, QWidget* parent)
    : QListView(parent)
    , m_model(new MqttMessageModel(box, this))
    , m_delegate(new MqttMessageDelegate(this))
{
    setObjectName(QStringLiteral("messageList"));
    setAccessibleName(QStringLiteral("received messages"));
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(m_delegate);
    setModel(m_model);
}
