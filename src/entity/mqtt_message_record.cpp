#include "entity/mqtt_message_record.h"

#include "entity/json/json_model.h"
#include "platform/utf8.h"

namespace mqtt_message_record {

namespace {

const QLatin1String timeMember(", \"time\": ");

QString jsonString(const QString& text)
{
    const OrderedJson value = text.toStdString();
    return QString::fromStdString(value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

} // namespace

QString payloadText(const QByteArray& payload)
{
    if (std::optional<QString> text = decodeUtf8Strict(payload))
        return *std::move(text);
    return QString::fromLatin1(payload);
}

QString write(const QString& topic, const QString& payloadText, qint64 time)
{
    const QByteArray utf8 = payloadText.toUtf8();
    const bool isJson = OrderedJson::accept(utf8.cbegin(), utf8.cend());
    return QStringLiteral("{\"topic\": ") + jsonString(topic) + QStringLiteral(", \"msg\": ")
        + (isJson ? payloadText : jsonString(payloadText)) + timeMember + QString::number(time)
        + QLatin1Char('}');
}

std::optional<qint64> arrivalTime(const QString& record)
{
    // The time is the last member; a payload holding the same words comes before it.
    const qsizetype at = record.lastIndexOf(timeMember);
    if (at < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 ms = record.mid(at + timeMember.size()).chopped(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ms;
}

} // namespace mqtt_message_record
