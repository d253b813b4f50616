#pragma once

// The strict JSON model every record of the tool is written in.
//
// Values are nlohmann::ordered_json: members keep their insertion order (records are
// written in their field order) and integers and reals stay apart (106.0 is written
// "106.0", 106 is written "106"). Qt's JSON classes sort keys and merge the two number
// kinds, so they are not used for records.
//
// Two error kinds, deliberately unrelated so that a catch of one never swallows the other:
//   JsonFormatError  the failure kind: a body that is not JSON, a date-time text that does
//                    not parse. Blocs catch it and report it like a failed request.
//   JsonTypeError    a required key is absent or null, or a value has the wrong JSON kind.
//                    It signals a reply of the wrong shape, and blocs treat it apart.
// A failed decode builds nothing: decoders fill a local value and return it only at the end.
//
// Kinds are strict:
//   text      a JSON string only ("50" is a text, never an integer)
//   integer   a JSON number written without fraction or exponent that fits 64 bits signed
//             (50.0, 5e1 and "50" are refused)
//   real      a JSON number written with a fraction or exponent (Codec<double>); use
//             AnyNumber where an integer is acceptable too
//   boolean   true or false only (0 and "true" are refused)
//   date-time a JSON string that DateTime::parse accepts (else JsonFormatError)
//   list      a JSON array whose every element is of the element kind
//   record    a JSON object, decoded by the record's own fromJson
//   value     any JSON value, held unchanged (OrderedJson)
// An absent key and a key whose value is null are alike: the key's fallback, or a
// JsonTypeError when it has none. A fallback never excuses a value of the wrong kind.
//
// Declaring a record. A record is a plain struct with public fields named after its keys;
// in its .cpp one table lists the fields in key order and both directions come from it:
//
//     const auto kFields = jsonmodel::fields(
//         jsonmodel::required("tarnId", &V3Info::tarnId),             // absent or null: JsonTypeError
//         jsonmodel::orElse("mqttSecurity", &V3Info::mqttSecurity, 0), // absent or null: 0
//         jsonmodel::orElse("mqttServer", &V3Info::mqttServer, {}));    // absent or null: ""
//     V3Info V3Info::fromJson(const OrderedJson& j) { return jsonmodel::decodeRecord<V3Info>(j, kFields); }
//     OrderedJson V3Info::toJson() const { return jsonmodel::encodeRecord(*this, kFields); }
//
// The codec of a field follows from the member's type (QString, qint64, bool, double,
// DateTime, OrderedJson, std::optional<T> for "T or nothing", QList<T>, any record with
// fromJson/toJson). A field may name another codec: required<MyCodec>("key", &R::member).
// A codec is a struct with
//     using value_type = T;
//     static T read(const OrderedJson& v);      // v may be null inside lists; throw on a wrong kind
//     static OrderedJson write(const T& value);
// field(Presence, ...) picks one of the two at run time for key lists that records share.
// Beside required/orElse: checkOnly<Codec>("key") reads and validates a key that the record
// does not keep, writeOnly("key", &R::member) writes a field that is never read.
// Tables are namespace-scope constants: do not decode records from static initialisers.
// Code that reads a key or two without a table uses readRequired<T>(object, key) and
// readOr<T>(object, key, fallback), which follow the same rules.
// Error texts name the key's path ("systemInfo.id", "playlist[2].mid") and never quote the
// value, so they may go to the debug log even when the value is a secret.

#include "entity/json/date_time.h"
#include "platform/json_reader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <concepts>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

using OrderedJson = nlohmann::ordered_json;

namespace jsonmodel::detail {
// Shared shape of the two error kinds: a reason and the path of the key it concerns.
template <class Self> class PathError : public std::runtime_error {
public:
    explicit PathError(const QString& reason, const QString& path = {})
        : std::runtime_error(compose(path, reason).toStdString())
        , m_reason(reason)
        , m_path(path)
    {
    }
    QString reason() const { return m_reason; }
    QString path() const { return m_path; } // "systemInfo.id", "playlist[2].mid"; empty at the top
    QString message() const { return QString::fromStdString(what()); }
    // The same error one level further out: `segment` is a key or an "[index]".
    Self within(const QString& segment) const
    {
        if (m_path.isEmpty() || m_path.startsWith(QLatin1Char('[')))
            return Self(m_reason, segment + m_path);
        return Self(m_reason, segment + QLatin1Char('.') + m_path);
    }

private:
    static QString compose(const QString& path, const QString& reason)
    {
        return path.isEmpty() ? reason : path + QStringLiteral(": ") + reason;
    }
    QString m_reason;
    QString m_path;
};
} // namespace jsonmodel::detail

// A key is absent or null without a fallback, or a value has the wrong JSON kind.
class JsonTypeError : public jsonmodel::detail::PathError<JsonTypeError> {
public:
    using PathError<JsonTypeError>::PathError;
};

// The failure kind: the text is not JSON, or a date-time text does not parse.
class JsonFormatError : public jsonmodel::detail::PathError<JsonFormatError> {
public:
    using PathError<JsonFormatError>::PathError;
};

// Decodes a UTF-8 body into any JSON value; JsonFormatError when it is not one JSON text
// (also for invalid UTF-8 and for nesting deeper than kMaxJsonDepth).
OrderedJson decodeJson(const QByteArray& utf8);
// Decodes a body that must hold a JSON object: JsonFormatError when it is not JSON,
// JsonTypeError when it is JSON of another kind.
OrderedJson decodeJsonObject(const QByteArray& utf8);
// The text member `name` of a stored text that holds a JSON object; none when the text is no such
// object or the member is missing or no text. For a look at one member of a stored record.
std::optional<QString> textMember(const QString& text, const char* name);
// Compact JSON text in UTF-8 (no blanks, members in order, non-ASCII kept as is).
QByteArray encodeJson(const OrderedJson& value);
QString jsonText(const OrderedJson& value);

// Deeper documents are refused so that copying and writing them back cannot exhaust the stack.
inline constexpr int kMaxJsonDepth = json_reader::kMaxDepth;

// Lets a QString go straight into a JSON value (OrderedJson j = text;) and out of one strictly.
namespace nlohmann {
template <> struct adl_serializer<QString> {
    static void to_json(ordered_json& j, const QString& s) { j = s.toStdString(); }
    static void to_json(json& j, const QString& s) { j = s.toStdString(); }
    static void from_json(const ordered_json& j, QString& s);
    static void from_json(const json& j, QString& s);
};
} // namespace nlohmann

namespace jsonmodel {

// "string", "integer", "real", "boolean", "array", "object" or "null", for error texts.
QString kindName(const OrderedJson& value);
[[noreturn]] void throwKind(const OrderedJson& value, const char* expected);

// Runs f; a type or format error thrown inside gets `segment` in front of its path, so that
// an error names where it happened ("systemInfo.id", "playlist[2].mid").
template <class F> decltype(auto) inContext(const QString& segment, F&& f);

template <class T> struct Codec; // the default codec of a member type; specialisations below

template <> struct Codec<QString> {
    using value_type = QString;
    static QString read(const OrderedJson& v);
    static OrderedJson write(const QString& value) { return value.toStdString(); }
};

template <> struct Codec<qint64> {
    using value_type = qint64;
    static qint64 read(const OrderedJson& v);
    static OrderedJson write(qint64 value) { return value; }
};

template <> struct Codec<bool> {
    using value_type = bool;
    static bool read(const OrderedJson& v);
    static OrderedJson write(bool value) { return value; }
};

// A strict real: a JSON number with a fraction or an exponent.
template <> struct Codec<double> {
    using value_type = double;
    static double read(const OrderedJson& v);
    static OrderedJson write(double value) { return value; }
};

// Any JSON number, integer or real, read as a real and written as a real.
struct AnyNumber {
    using value_type = double;
    static double read(const OrderedJson& v);
    static OrderedJson write(double value) { return value; }
};

template <> struct Codec<DateTime> {
    using value_type = DateTime;
    static DateTime read(const OrderedJson& v);
    static OrderedJson write(const DateTime& value) { return value.toIso8601String().toStdString(); }
};

// Any JSON value, held and written unchanged (null included).
template <> struct Codec<OrderedJson> {
    using value_type = OrderedJson;
    static OrderedJson read(const OrderedJson& v) { return v; }
    static OrderedJson write(const OrderedJson& value) { return value; }
};

// "T or nothing": null reads as no value and no value is written as null.
template <class T> struct Codec<std::optional<T>> {
    using value_type = std::optional<T>;
    static value_type read(const OrderedJson& v)
    {
        if (v.is_null())
            return std::nullopt;
        return Codec<T>::read(v);
    }
    static OrderedJson write(const value_type& value)
    {
        return value ? Codec<T>::write(*value) : OrderedJson();
    }
};

// A JSON array whose elements go through ElementCodec.
template <class ElementCodec> struct ListOf {
    using value_type = QList<typename ElementCodec::value_type>;
    static value_type read(const OrderedJson& v)
    {
        if (!v.is_array())
            throwKind(v, "array");
        value_type out;
        out.reserve(qsizetype(v.size()));
        for (std::size_t i = 0; i < v.size(); ++i)
            out.append(inContext(QStringLiteral("[%1]").arg(i), [&] { return ElementCodec::read(v[i]); }));
        return out;
    }
    static OrderedJson write(const value_type& value)
    {
        OrderedJson out = OrderedJson::array();
        for (const auto& element : value)
            out.push_back(ElementCodec::write(element));
        return out;
    }
};

template <class T> struct Codec<QList<T>> : ListOf<Codec<T>> {
};

// As Inner, except that null reads as an empty value (an entry that is null in a list of lists).
template <class Inner> struct NullAsEmpty {
    using value_type = typename Inner::value_type;
    static value_type read(const OrderedJson& v) { return v.is_null() ? value_type {} : Inner::read(v); }
    static OrderedJson write(const value_type& value) { return Inner::write(value); }
};

template <class T>
concept JsonDecodable = requires(const OrderedJson& j)
{
    {
        T::fromJson(j)
        } -> std::same_as<T>;
};

template <class T>
concept JsonEncodable = requires(const T& value)
{
    {
        value.toJson()
        } -> std::same_as<OrderedJson>;
};

// A nested record: a JSON object decoded by T::fromJson and written by T::toJson() (records
// that are only written or only read have just the one side).
template <class T>
requires JsonDecodable<T> || JsonEncodable<T>
struct Codec<T> {
    using value_type = T;
    static T read(const OrderedJson& v) requires JsonDecodable<T>
    {
        if (!v.is_object())
            throwKind(v, "object");
        return T::fromJson(v);
    }
    static OrderedJson write(const T& value) requires JsonEncodable<T> { return value.toJson(); }
};

// Key-level reads for code that does not use a table.
template <class C> typename C::value_type readRequiredWith(const OrderedJson& object, const char* key)
{
    return inContext(QString::fromLatin1(key), [&]() -> typename C::value_type {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null())
            throw JsonTypeError(QStringLiteral("required key is absent or null"));
        return C::read(*it);
    });
}

template <class C>
typename C::value_type readOrWith(const OrderedJson& object, const char* key, typename C::value_type fallback)
{
    return inContext(QString::fromLatin1(key), [&]() -> typename C::value_type {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null())
            return fallback;
        return C::read(*it);
    });
}

template <class T> T readRequired(const OrderedJson& object, const char* key)
{
    return readRequiredWith<Codec<T>>(object, key);
}

template <class T> T readOr(const OrderedJson& object, const char* key, std::type_identity_t<T> fallback)
{
    return readOrWith<Codec<T>>(object, key, std::move(fallback));
}

// One table entry: a key, the member it fills and, unless required, its fallback.
template <class R, class C> struct FieldEntry {
    using Member = typename C::value_type;
    const char* key;
    Member R::*member;
    std::optional<Member> fallback; // none: required

    void read(const OrderedJson& object, R& record) const
    {
        record.*member = fallback ? readOrWith<C>(object, key, *fallback) : readRequiredWith<C>(object, key);
    }
    void write(const R& record, OrderedJson& out) const { out[key] = C::write(record.*member); }
};

template <class C> struct CheckEntry {
    const char* key;
    template <class R> void read(const OrderedJson& object, R&) const
    {
        (void)readRequiredWith<C>(object, key);
    }
    template <class R> void write(const R&, OrderedJson&) const { }
};

template <class R, class C> struct WriteOnlyEntry {
    const char* key;
    typename C::value_type R::*member;
    void read(const OrderedJson&, R&) const { }
    void write(const R& record, OrderedJson& out) const { out[key] = C::write(record.*member); }
};

template <class C, class M> using CodecFor = std::conditional_t<std::is_void_v<C>, Codec<M>, C>;

template <class C = void, class R, class M>
FieldEntry<R, CodecFor<C, M>> required(const char* key, M R::*member)
{
    static_assert(std::is_same_v<typename CodecFor<C, M>::value_type, M>, "codec does not fit the member");
    return { key, member, std::nullopt };
}

template <class C = void, class R, class M>
FieldEntry<R, CodecFor<C, M>> orElse(const char* key, M R::*member, std::type_identity_t<M> fallback)
{
    static_assert(std::is_same_v<typename CodecFor<C, M>::value_type, M>, "codec does not fit the member");
    return { key, member, std::move(fallback) };
}

// Whether a key of a shared table is required or takes its fallback; lets records that share
// their keys and differ only there build their tables from one list.
enum class Presence { Required, Fallback };

template <class C = void, class R, class M>
FieldEntry<R, CodecFor<C, M>> field(
    Presence presence, const char* key, M R::*member, std::type_identity_t<M> fallback = {})
{
    return presence == Presence::Required ? required<C>(key, member)
                                          : orElse<C>(key, member, std::move(fallback));
}

template <class C> CheckEntry<C> checkOnly(const char* key)
{
    return { key };
}

template <class C = void, class R, class M>
WriteOnlyEntry<R, CodecFor<C, M>> writeOnly(const char* key, M R::*member)
{
    return { key, member };
}

template <class... Entries> std::tuple<Entries...> fields(Entries... entries)
{
    return { std::move(entries)... };
}

// Reads every field in table order; the record is returned only when all succeed.
template <class R, class Table> R decodeRecord(const OrderedJson& object, const Table& table)
{
    if (!object.is_object())
        throwKind(object, "object");
    R record {};
    std::apply([&](const auto&... entry) { (entry.read(object, record), ...); }, table);
    return record;
}

// Writes every field in table order, defaults included.
template <class R, class Table> OrderedJson encodeRecord(const R& record, const Table& table)
{
    OrderedJson out = OrderedJson::object();
    std::apply([&](const auto&... entry) { (entry.write(record, out), ...); }, table);
    return out;
}

template <class F> decltype(auto) inContext(const QString& segment, F&& f)
{
    try {
        return f();
    } catch (const JsonTypeError& e) {
        throw e.within(segment);
    } catch (const JsonFormatError& e) {
        throw e.within(segment);
    }
}

} // namespace jsonmodel
