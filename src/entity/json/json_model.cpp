/*
 * Turns UTF-8 bytes into ordered JSON values and back, and checks the JSON kind of single values.
 * Decoding goes through json_reader, whose failure codes become JsonFormatError here; a body of
 * the wrong kind becomes JsonTypeError through throwKind. The codec reads test the kind before
 * they extract, so a mismatch surfaces as the model's own error, which inContext can give a key
 * path, and not as an nlohmann exception.
 */
#include "entity/json/json_model.h"

#include "platform/json_reader.h"

#include <limits>

OrderedJson decodeJson(const QByteArray& utf8)
{
    json_reader::Result read = json_reader::read(utf8, kMaxJsonDepth);
    using Failure = json_reader::Result::Failure;
    switch (read.failure) {
    case Failure::None:
        // A member of a local is not moved implicitly on return, so without std::move the whole
        // tree would be copied.
        return std::move(read.value);
    case Failure::Syntax:
        // The library's own text quotes the bytes it read; the byte offset says enough.
        throw JsonFormatError(QStringLiteral("invalid JSON at byte %1").arg(qulonglong(read.byte)));
    case Failure::OutOfRange:
        // A number too large for a double (1e400) is refused while parsing.
        throw JsonFormatError(QStringLiteral("JSON number out of range"));
    case Failure::TooDeep:
        throw JsonFormatError(QStringLiteral("JSON nested deeper than %1 levels").arg(kMaxJsonDepth));
    case Failure::Other:
        break;
    }
    throw JsonFormatError(QStringLiteral("invalid JSON"));
}

OrderedJson decodeJsonObject(const QByteArray& utf8)
{
    OrderedJson value = decodeJson(utf8);
    if (!value.is_object())
        jsonmodel::throwKind(value, "object");
    return value;
}

std::optional<QString> textMember(const QString& text, const char* name)
{
    // Both error kinds derive from std::runtime_error, so this one catch turns bad JSON and a
    // non-object alike into nullopt.
    try {
        const OrderedJson json = decodeJsonObject(text.toUtf8());
        const auto it = json.find(name);
        if (it != json.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

QByteArray encodeJson(const OrderedJson& value)
{
    // Indent -1 gives the compact form and false keeps non-ASCII unescaped. With the replace
    // handler, invalid UTF-8 in a string is written as U+FFFD; the default handler would throw.
    return QByteArray::fromStdString(value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

QString jsonText(const OrderedJson& value)
{
    return QString::fromUtf8(encodeJson(value));
}

void nlohmann::adl_serializer<QString>::from_json(const ordered_json& j, QString& s)
{
    s = jsonmodel::Codec<QString>::read(j);
}

void nlohmann::adl_serializer<QString>::from_json(const json& j, QString& s)
{
    // Codec reads only OrderedJson, so the plain json overload repeats the string check itself.
    if (!j.is_string())
        throw JsonTypeError(QStringLiteral("expected a string"));
    s = QString::fromStdString(j.get_ref<const std::string&>());
}

namespace jsonmodel {

QString kindName(const OrderedJson& value)
{
    switch (value.type()) {
    case OrderedJson::value_t::string:
        return QStringLiteral("string");
    case OrderedJson::value_t::number_integer:
    case OrderedJson::value_t::number_unsigned:
        return QStringLiteral("integer");
    case OrderedJson::value_t::number_float:
        return QStringLiteral("real");
    case OrderedJson::value_t::boolean:
        return QStringLiteral("boolean");
    case OrderedJson::value_t::array:
        return QStringLiteral("array");
    case OrderedJson::value_t::object:
        return QStringLiteral("object");
    case OrderedJson::value_t::null:
        return QStringLiteral("null");
    default:
        return QStringLiteral("other");
    }
}

void throwKind(const OrderedJson& value, const char* expected)
{
    throw JsonTypeError(QStringLiteral("expected %1, got %2").arg(QLatin1String(expected), kindName(value)));
}

QString Codec<QString>::read(const OrderedJson& v)
{
    if (!v.is_string())
        throwKind(v, "string");
    return QString::fromStdString(v.get_ref<const std::string&>());
}

qint64 Codec<qint64>::read(const OrderedJson& v)
{
    // Unsigned values must be tested first, because is_number_integer is true for them too and get
    // would wrap large ones: 9223372036854775807 passes, 9223372036854775808 is refused. Negative
    // numbers such as -5 take the signed path below.
    if (v.is_number_unsigned()) {
        const auto value = v.get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw JsonTypeError(QStringLiteral("integer out of the 64-bit range"));
        return qint64(value);
    }
    if (!v.is_number_integer())
        throwKind(v, "integer");
    return v.get<std::int64_t>();
}

bool Codec<bool>::read(const OrderedJson& v)
{
    if (!v.is_boolean())
        throwKind(v, "boolean");
    return v.get<bool>();
}

double Codec<double>::read(const OrderedJson& v)
{
    if (!v.is_number_float())
        throwKind(v, "real");
    return v.get<double>();
}

double AnyNumber::read(const OrderedJson& v)
{
    // Accepts all three number kinds; integers beyond 2^53 may be rounded in the conversion.
    if (!v.is_number())
        throwKind(v, "number");
    return v.get<double>();
}

DateTime Codec<DateTime>::read(const OrderedJson& v)
{
    // A non-string throws JsonTypeError from the inner read before parse can throw
    // JsonFormatError.
    return DateTime::parse(Codec<QString>::read(v));
}

} // namespace jsonmodel
