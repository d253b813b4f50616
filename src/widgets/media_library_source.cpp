/*
 * Turns the items of one library page into table rows and formats the text of their cells. getRow
 * builds a row afresh from the shared list on each call, in the column order that columns() gives
 * the headings, so the two must change together. sort reorders that list before it notifies, so
 * rows asked for afterwards come in the new order. A tap on a name comes back through takeMedia,
 * which a subclass supplies.
 */
#include "widgets/media_library_source.h"

#include "utils/util.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>

using namespace palette_colors;

namespace {

// Width past which a text cell ends with an ellipsis.
constexpr int nameWidth = 200;
constexpr int textWidth = 160;

// The shortest text that reads back as the value, with at least one decimal (106 -> "106.0").
QString realText(double value)
{
    // The shortest round-trip form of a double needs at most 24 characters, so the buffer cannot
    // run out. to_chars writes no terminating zero, hence the length taken from result.ptr.
    char buffer[64];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // The letters catch exponents, "nan" and "inf", which must not gain a ".0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))
        && !text.contains(QLatin1Char('n')) && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

// A null list becomes a fresh empty one, so m_items can be dereferenced without a check in
// rowCount, getRow and sort.
MediaLibrarySource::MediaLibrarySource(MediaItems items, QObject* parent)
    : DataTableSource(parent)
    , m_items(items ? std::move(items) : std::make_shared<QList<MediaFileInfo>>())
{
}

QString MediaLibrarySource::typeText(qint64 type, const QString& unknown)
{
    switch (type) {
    case 1:
        return QStringLiteral("FILE");
    case 2:
        return QStringLiteral("FM");
    case 3:
        return QStringLiteral("LINK");
    case 5:
        return QStringLiteral("HEADER");
    default:
        return unknown;
    }
}

QString MediaLibrarySource::sizeText(const MediaFileInfo& item)
{
    if (item.type == 1 || item.type == 5)
        return QString::number(item.size);
    if (item.type == 2) {
        // The URL of an FM item holds its frequency as whole kHz; anything else shows as it is.
        static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        // ok stays false when the pattern does not match and when the number overflows 64 bits;
        // both show the URL unchanged. "106500" gives 106.5 and so "106.5 mhz".
        const qint64 kHz = wholeNumber.match(item.url).hasMatch() ? item.url.toLongLong(&ok) : 0;
        if (!ok)
            return item.url;
        return realText(double(kHz) / 1000.0) + QStringLiteral(" mhz");
    }
    return item.url;
}

QString MediaLibrarySource::createdText(const DateTime& created)
{
    const DateTime local = created.toLocal();
    QString text = QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
                       .arg(local.year(), 4, 10, QLatin1Char('0'))
                       .arg(local.month(), 2, 10, QLatin1Char('0'))
                       .arg(local.day(), 2, 10, QLatin1Char('0'))
                       .arg(local.hour(), 2, 10, QLatin1Char('0'))
                       .arg(local.minute(), 2, 10, QLatin1Char('0'))
                       .arg(local.second(), 2, 10, QLatin1Char('0'))
                       .arg(local.millisecond(), 3, 10, QLatin1Char('0'));
    // Microseconds appear only when there are some, so the fraction has three digits or six.
    if (local.microsecond() != 0)
        text += QStringLiteral("%1").arg(local.microsecond(), 3, 10, QLatin1Char('0'));
    return text;
}

std::optional<DataRow> MediaLibrarySource::getRow(int index)
{
    if (index < 0 || index >= m_items->size())
        return std::nullopt;
    const MediaFileInfo& item = m_items->at(index);
    auto text = [](QString value, int maxWidth) {
        DataCell cell;
        cell.text = std::move(value);
        cell.maxWidth = maxWidth;
        return cell;
    };
    DataRow row;
    DataCell icon;
    icon.icon = icons::icon(icons::Kind::Slideshow, red);
    // A tap on the icon does nothing: it is a picture, not a control.
    row.cells.append(icon);
    // The number is the position in this page, so it stays 1, 2, 3 after a sort. Width 0 means no
    // limit.
    row.cells.append(text(QString::number(index + 1), 0));
    DataCell name = text(item.name, nameWidth);
    // The tap keeps its own copy of the item, since a sort changes what a reference into the list
    // refers to. The QPointer turns a tap after the source is gone into nothing.
    name.onTap = [self = QPointer<MediaLibrarySource>(this), item, index] {
        if (self)
            self->takeMedia(item, index);
    };
    row.cells.append(name);
    row.cells.append(text(typeText(item.type), textWidth));
    row.cells.append(text(sizeText(item), textWidth));
    row.cells.append(text(util::formatTimeFromSecond(item.duration), textWidth));
    row.cells.append(text(createdText(item.created), textWidth));
    row.background = withOpacity(red, index % 2 == 1 ? 0.10 : 0.01);
    return row;
}

void MediaLibrarySource::sort(const std::function<QString(const MediaFileInfo&)>& field, bool ascending)
{
    // Descending swaps the operands instead of negating the result: equal texts then still compare
    // as equal, as the algorithm requires, and keep their order.
    std::stable_sort(m_items->begin(), m_items->end(), [&](const MediaFileInfo& a, const MediaFileInfo& b) {
        // QString orders by UTF-16 code units.
        return ascending ? field(a) < field(b) : field(b) < field(a);
    });
    notifyListeners();
}

QList<DataColumn> MediaLibrarySource::columns(std::function<void(int column, bool ascending)> onSortName)
{
    QList<DataColumn> list;
    for (const char* label : { "", "TT", "Tên", "type", "size", "duration", "Tạo" }) {
        DataColumn column;
        column.label = QString::fromUtf8(label);
        list.append(column);
    }
    list[nameColumn].onSort = std::move(onSortName);
    return list;
}
