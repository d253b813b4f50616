/*
 * Tests the JSON layer from raw bytes up to records. Bodies are first decoded under limits on
 * syntax, depth and number range, then codecs check the kind of each value, and field tables turn
 * objects into records and back. Sample and Inner exist only to exercise those tables. outcomeOf
 * turns the two exception types into a value that rows can state: a wrong kind is a TypeError,
 * unreadable text a FormatError. The DateTime tests rely on the fixed zone set in initTestCase,
 * and the one that changes the zone has to put it back.
 */
#include "entity/json/json_model.h"
#include "record_table.h"

namespace {

// A small record family that exercises every kind of table entry.
struct Inner {
    QString name;
    static Inner fromJson(const OrderedJson& j);
    OrderedJson toJson() const;
};

// The initial values of count and real differ from their table fallbacks (0 against 7 and 0.5), so
// a test can tell a fallback that was applied from a member left alone.
struct Sample {
    QString text;
    qint64 count = 0;
    bool flag = false;
    double real = 0;
    std::optional<QString> maybe;
    QList<QString> tags;
    Inner inner;
    QList<Inner> inners;
    // Holds whatever JSON came in, with member order and number kinds kept: {"k":[1,2.0]} stays as
    // it is.
    OrderedJson extra;
    DateTime when;
    // Written but not read: a value for this key in the input is ignored.
    QString outOnly;
    static Sample fromJson(const OrderedJson& j);
    OrderedJson toJson() const;
};

const auto kInnerFields = jsonmodel::fields(jsonmodel::orElse("name", &Inner::name, QStringLiteral("--")));
// The order of entries is the order of the written keys. "checked" has no member behind it: it
// must be present and a number, but is neither stored nor written back. An entry with a fallback
// accepts absent and null, not a value of the wrong kind.
const auto kSampleFields = jsonmodel::fields(jsonmodel::required("text", &Sample::text),
    jsonmodel::orElse("count", &Sample::count, 7), jsonmodel::orElse("flag", &Sample::flag, false),
    jsonmodel::orElse("real", &Sample::real, 0.5), jsonmodel::orElse("maybe", &Sample::maybe, std::nullopt),
    jsonmodel::orElse("tags", &Sample::tags, {}), jsonmodel::required("inner", &Sample::inner),
    jsonmodel::orElse("inners", &Sample::inners, {}), jsonmodel::checkOnly<jsonmodel::AnyNumber>("checked"),
    jsonmodel::orElse("extra", &Sample::extra, "--"), jsonmodel::orElse("when", &Sample::when, DateTime()),
    jsonmodel::writeOnly("outOnly", &Sample::outOnly));

// These bodies follow the tables because an auto variable must be defined before use, while the
// tables need the structs' members declared first.
Inner Inner::fromJson(const OrderedJson& j)
{
    return jsonmodel::decodeRecord<Inner>(j, kInnerFields);
}
OrderedJson Inner::toJson() const
{
    return jsonmodel::encodeRecord(*this, kInnerFields);
}
Sample Sample::fromJson(const OrderedJson& j)
{
    return jsonmodel::decodeRecord<Sample>(j, kSampleFields);
}
OrderedJson Sample::toJson() const
{
    return jsonmodel::encodeRecord(*this, kSampleFields);
}

// Takes JSON of any kind, unlike decodeJsonObject, which insists on an object.
OrderedJson parse(const char* text)
{
    return decodeJson(QByteArray(text));
}

// Runs f and reports which of the two JSON errors it threw, if any. The message is filled in only
// on failure, so a caller that starts with an empty string can compare it with an empty
// expectation. Exceptions of other types pass through and are not counted as a refusal.
template <class F> Outcome outcomeOf(F&& f, QString* message = nullptr)
{
    try {
        f();
        return Outcome::Ok;
    } catch (const JsonTypeError& e) {
        if (message)
            *message = e.message();
        return Outcome::TypeError;
    } catch (const JsonFormatError& e) {
        if (message)
            *message = e.message();
        return Outcome::FormatError;
    }
}

} // namespace

// Qt Test runs initTestCase first, then each slot once per row of the slot with the same name plus
// _data.
class TestJsonModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useFixedTimeZone(); }

    void bodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("asObject");
        QTest::newRow("object") << QByteArray(R"({"a":1})") << Outcome::Ok;
        // Valid JSON that is not an object is a TypeError; FormatError is kept for bytes that are
        // no acceptable JSON at all.
        QTest::newRow("array is JSON of another kind") << QByteArray("[1]") << Outcome::TypeError;
        QTest::newRow("bare string") << QByteArray(R"("x")") << Outcome::TypeError;
        QTest::newRow("empty body") << QByteArray() << Outcome::FormatError;
        QTest::newRow("html error page") << QByteArray("<html>500</html>") << Outcome::FormatError;
        QTest::newRow("truncated") << QByteArray(R"({"a":)") << Outcome::FormatError;
        QTest::newRow("trailing garbage") << QByteArray(R"({"a":1}x)") << Outcome::FormatError;
        // The byte 0xFF cannot occur anywhere in UTF-8.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"a\":\"\xff\"}") << Outcome::FormatError;
        // The raw literal leaves the escape for the JSON decoder to read: a high surrogate with no
        // low one after it names no character.
        QTest::newRow("lone surrogate escape") << QByteArray(R"({"a":"\ud800"})") << Outcome::FormatError;
        // The largest double is about 1.8e308, so 1e400 has no finite value.
        QTest::newRow("number beyond a double") << QByteArray(R"({"a":1e400})") << Outcome::FormatError;
        // The brackets balance, so only the depth of 300 is wrong. The + binds tighter than <<, so
        // the row receives one joined body.
        QTest::newRow("too deep") << QByteArray(300, '[') + QByteArray(300, ']') << Outcome::FormatError;
    }

    void bodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(Outcome, asObject);
        QCOMPARE(outcomeOf([&] { decodeJsonObject(body); }), asObject);
    }

    // The limit counts the arrays and objects around each value or member name, outside texts;
    // past it the text is still read through, so a syntax error is what it reports first.
    void depthLimit_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // empty: decoded
        // Wraps the inside in the given number of levels: nested(2, "1") is [[1]], and with
        // objects it is {"a":{"a":1}}.
        const auto nested = [](int levels, const QByteArray& inside, bool objects = false) {
            return (objects ? QByteArray("{\"a\":") : QByteArray("[")).repeated(levels) + inside
                + QByteArray(objects ? "}" : "]").repeated(levels);
        };
        const QString tooDeep = QStringLiteral("JSON nested deeper than 256 levels");
        QTest::newRow("256 arrays around a value") << nested(256, "1") << QString();
        QTest::newRow("257 arrays around a value") << nested(257, "1") << tooDeep;
        QTest::newRow("256 objects around a value") << nested(256, "true", true) << QString();
        QTest::newRow("257 objects around a value") << nested(257, "true", true) << tooDeep;
        // The helper adds 256 objects and the inside is one more, so the name "b" has 257 around
        // it.
        QTest::newRow("257 objects around a name") << nested(256, "{\"b\":null}", true) << tooDeep;
        // The innermost of the 257 arrays is empty, so the deepest value is that array itself,
        // with 256 around it. The next row adds one level and crosses the limit.
        QTest::newRow("an empty array inside 256") << nested(257, "") << QString();
        QTest::newRow("an empty array inside 257") << nested(258, "") << tooDeep;
        // The shallow 1 comes first, so the depth has to be followed past the first value.
        QTest::newRow("deep only further on") << "[1,{\"a\":" + nested(257, "2") + "}]" << tooDeep;
        // The text holds an escaped quote, more brackets and an escaped backslash before its
        // closing quote. Taking the escaped quote for the end, or the last quote for an escaped
        // one, would count brackets that are only characters.
        QTest::newRow("brackets and quotes inside a text") << nested(256, "\"[[{\\\"[{\\\\\"") << QString();
        // 300 opening brackets, the 1 and 299 closing ones make 600 bytes, so the wrong brace is
        // byte 601, counted from 1. The depth was passed long before, yet the syntax error is
        // reported.
        QTest::newRow("too deep, then not JSON")
            << nested(300, "1").chopped(1) + "}" << QStringLiteral("invalid JSON at byte 601");
        // A number out of range after the deep part also takes precedence over the depth error.
        QTest::newRow("too deep, then a number beyond a double")
            << "[" + nested(300, "1") + ",1e400]" << QStringLiteral("JSON number out of range");
    }

    void depthLimit()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QString message;
        QCOMPARE(outcomeOf([&] { decodeJson(body); }, &message),
            error.isEmpty() ? Outcome::Ok : Outcome::FormatError);
        // On success the message was left empty, which equals the empty expectation.
        QCOMPARE(message, error);
    }

    // Wide shapes read as nlohmann's own parser reads them: every element in order, a member name
    // that comes again in its first place with its last value, in small objects and large ones.
    void wideShapesReadAsTheLibraryReadsThem_data()
    {
        QTest::addColumn<QByteArray>("body");
        const QByteArray item = R"({"mid":33333,"cycle":1,"file":"test.mp3","t_now":5,"t_end":29})";
        // 99,999 items with a comma and a last one without give exactly 100,000 elements.
        QTest::newRow("100,000 small objects") << "[" + (item + ",").repeated(99999) + item + "]";
        // Names step by 7 modulo names, which shares no factor with the counts used here, so each
        // name appears once before one repeats. object(9, 5) gives k0, k2, k4, k1, k3, then k0,
        // k2, k4, k1 again. Every third value is an array holding an object and the others are
        // numbers, so a repeat can also change the kind: k2 goes from 1 to [{"i":6}].
        const auto object = [](int members, int names) {
            QByteArray out = "{";
            for (int i = 0; i < members; ++i)
                out += (i ? "," : "") + QByteArray("\"k") + QByteArray::number((i * 7) % names) + "\":"
                    + (i % 3 ? QByteArray::number(i) : QByteArray("[{\"i\":") + QByteArray::number(i) + "}]");
            return out + "}";
        };
        QTest::newRow("a name again in a small object") << object(9, 5);
        QTest::newRow("names again in a large object") << object(3000, 1100);
        // Two objects of different sizes in a row show that the names of the first do not affect
        // the second.
        QTest::newRow("large objects in an array") << "[" + object(200, 150) + "," + object(40, 17) + "]";
    }

    void wideShapesReadAsTheLibraryReadsThem()
    {
        QFETCH(QByteArray, body);
        const OrderedJson value = decodeJson(body);
        // The library's own parser supplies the expected value. Comparing the written texts also
        // compares member order, which is part of what must agree.
        QCOMPARE(encodeJson(value), encodeJson(OrderedJson::parse(body.cbegin(), body.cend())));
        // Applies to the first row only and checks its last element directly, without relying on
        // the encoder.
        if (value.is_array() && value.size() == 100000)
            QCOMPARE(value[99999]["t_end"].get<int>(), 29);
    }

    // z stays before a, and 106.0 keeps its fraction. 5e1 is a real because of its exponent, so it
    // is written as 50.0. Letters beyond ASCII are written as they are, not as escapes.
    void keepsMemberOrderAndNumberKinds()
    {
        const QByteArray body = R"({"z":1,"a":106.0,"m":5e1,"t":"thêm thiết bị","n":null})";
        const OrderedJson value = decodeJsonObject(body);
        QCOMPARE(encodeJson(value), QByteArray(R"({"z":1,"a":106.0,"m":50.0,"t":"thêm thiết bị","n":null})"));
        QVERIFY(value["z"].is_number_integer());
        QVERIFY(value["a"].is_number_float());
    }

    void strictKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("accepted");
        // Names each row after its kind and value, such as "integer 50.0".
        const auto row = [](const char* kind, const char* value, bool accepted) {
            QTest::addRow("%s %s", kind, value) << QString::fromLatin1(kind) << QByteArray(value) << accepted;
        };
        row("integer", "50", true);
        row("integer", "-3", true);
        row("integer", "9223372036854775807", true);
        // One more than the largest qint64: it is refused, not wrapped to a negative number.
        row("integer", "9223372036854775808", false);
        row("integer", "50.0", false);
        // Equal to 50 in value, but the exponent makes it a real, and integers are told by how the
        // number is written.
        row("integer", "5e1", false);
        row("integer", R"("50")", false);
        row("integer", "true", false);
        row("integer", "null", false);
        row("text", R"("50")", true);
        row("text", "50", false);
        row("text", "null", false);
        row("boolean", "false", true);
        row("boolean", "0", false);
        row("boolean", R"("true")", false);
        row("real", "106.0", true);
        row("real", "1e2", true);
        // Strict in the other direction too: a real must be written with a fraction or an
        // exponent. Only "number" takes both forms.
        row("real", "106", false);
        row("number", "1", true);
        row("number", "1.5", true);
        row("number", R"("1")", false);
    }

    void strictKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, value);
        QFETCH(bool, accepted);
        const OrderedJson v = decodeJson(value);
        const Outcome outcome = outcomeOf([&] {
            // The kind selects the codec; a name that matches none of the four ends up at
            // AnyNumber, so a misspelt kind would test the wrong reader.
            if (kind == u"integer")
                jsonmodel::Codec<qint64>::read(v);
            else if (kind == u"text")
                jsonmodel::Codec<QString>::read(v);
            else if (kind == u"boolean")
                jsonmodel::Codec<bool>::read(v);
            else if (kind == u"real")
                jsonmodel::Codec<double>::read(v);
            else
                jsonmodel::AnyNumber::read(v);
        });
        QCOMPARE(outcome, accepted ? Outcome::Ok : Outcome::TypeError);
    }

    void tableFallbacksAndWriting()
    {
        // Absent and null take the fallback; every field is written back, defaults included.
        const Sample s = Sample::fromJson(parse(R"({"text":"x","count":null,"inner":{},"checked":1.5,
                                                    "outOnly":"ignored"})"));
        // count came as null, and inner came as an empty object whose name is absent; both take
        // their table's fallback.
        QCOMPARE(s.count, 7);
        QCOMPARE(s.inner.name, QStringLiteral("--"));
        QVERIFY(s.outOnly.isEmpty());
        // "checked" was in the input but is missing here, as it is not stored. An empty optional
        // is written as null, and a default DateTime as the epoch in UTC.
        QCOMPARE(jsonText(s.toJson()),
            QStringLiteral(
                R"({"text":"x","count":7,"flag":false,"real":0.5,"maybe":null,"tags":[],)"
                R"("inner":{"name":"--"},"inners":[],"extra":"--","when":"1970-01-01T00:00:00.000Z",)"
                R"("outOnly":""})"));

        // With the values present, none of the fallbacks apply. "checked" is an integer here and
        // had a fraction above; both pass.
        Sample full = Sample::fromJson(parse(R"({"text":"x","maybe":"m","tags":["a","b"],"inner":{"name":"n"},
            "inners":[{"name":"p"}],"checked":2,"extra":{"k":[1,2.0]},"when":"2024-05-01T10:20:30.5"})"));
        QCOMPARE(full.maybe, std::optional<QString>(QStringLiteral("m")));
        QCOMPARE(full.tags, (QList<QString> { QStringLiteral("a"), QStringLiteral("b") }));
        QCOMPARE(jsonText(full.extra), QStringLiteral(R"({"k":[1,2.0]})"));
        // A fraction of .5 is written with three digits, and without a zone suffix because the
        // input had none.
        QCOMPARE(full.when.toIso8601String(), QStringLiteral("2024-05-01T10:20:30.500"));
    }

    void tableErrors_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("path");
        QTest::newRow("required absent")
            << QByteArray(R"({"inner":{},"checked":1})") << Outcome::TypeError << "text";
        QTest::newRow("required null")
            << QByteArray(R"({"text":null,"inner":{},"checked":1})") << Outcome::TypeError << "text";
        // "7" would convert to a number, but a present value of the wrong kind is an error and is
        // not replaced by the fallback.
        QTest::newRow("fallback does not excuse a wrong kind")
            << QByteArray(R"({"text":"x","count":"7","inner":{},"checked":1})") << Outcome::TypeError
            << "count";
        QTest::newRow("nested record not an object")
            << QByteArray(R"({"text":"x","inner":[],"checked":1})") << Outcome::TypeError << "inner";
        // The path joins the keys from the outer record inwards with a dot.
        QTest::newRow("nested key of wrong kind")
            << QByteArray(R"({"text":"x","inner":{"name":1},"checked":1})") << Outcome::TypeError
            << "inner.name";
        QTest::newRow("list element of wrong kind")
            << QByteArray(R"({"text":"x","tags":["a",2],"inner":{},"checked":1})") << Outcome::TypeError
            << "tags[1]";
        // The empty object is a valid Inner, since name has a fallback. Null is not: the fallback
        // for null belongs to the key "inners", not to the elements of its list.
        QTest::newRow("null record element")
            << QByteArray(R"({"text":"x","inners":[{},null],"inner":{},"checked":1})") << Outcome::TypeError
            << "inners[1]";
        QTest::newRow("checked key absent")
            << QByteArray(R"({"text":"x","inner":{}})") << Outcome::TypeError << "checked";
        QTest::newRow("checked key wrong kind")
            << QByteArray(R"({"text":"x","inner":{},"checked":"1"})") << Outcome::TypeError << "checked";
        QTest::newRow("date-time not a string")
            << QByteArray(R"({"text":"x","inner":{},"checked":1,"when":5})") << Outcome::TypeError << "when";
        // A text that is no date-time is a FormatError, while the number in the row above is a
        // TypeError; both name the key.
        QTest::newRow("date-time text does not parse")
            << QByteArray(R"({"text":"x","inner":{},"checked":1,"when":"yesterday"})") << Outcome::FormatError
            << "when";
    }

    void tableErrors()
    {
        QFETCH(QByteArray, body);
        QFETCH(Outcome, outcome);
        QFETCH(QString, path);
        // Decoded outside outcomeOf, so a mistake in the body's JSON cannot pass for the error
        // expected from the record.
        const OrderedJson value = decodeJson(body);
        QString message;
        QCOMPARE(outcomeOf([&] { Sample::fromJson(value); }, &message), outcome);
        // Only the start is compared: the path, a colon and a blank. The rest of the wording is
        // free to change.
        QVERIFY2(message.startsWith(path + QStringLiteral(": ")), qPrintable(message));
    }

    void errorTextsNeverQuoteValues()
    {
        // Bodies may carry secrets (a login token); the error texts reach the log and the toasts.
        QString message;
        // Without quotes the token is a syntax error. The library's own parse errors quote the
        // last token read, so passing their text on would show the value.
        outcomeOf([] { decodeJson(QByteArray(R"({"token":s3cr3t})")); }, &message);
        QVERIFY2(!message.contains(u"s3cr3t"), qPrintable(message));
        // This body is valid JSON and fails later, in the date-time of the record, which covers
        // the second source of messages.
        const OrderedJson body = decodeJson(R"({"text":"x","inner":{},"checked":1,"when":"s3cr3t"})");
        QCOMPARE(outcomeOf([&] { Sample::fromJson(body); }, &message), Outcome::FormatError);
        QVERIFY2(!message.contains(u"s3cr3t"), qPrintable(message));
    }

    void readsDateTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        // The process runs at UTC+7 (initTestCase).
        QTest::newRow("offset is a UTC time") << "2024-05-01T10:20:30+07:00"
                                              << "2024-05-01T03:20:30.000Z";
        // A negative offset is added to reach UTC: 10:20:30 plus 1:30 is 11:50:30.
        QTest::newRow("negative offset, no colon") << "2024-05-01T10:20:30-0130"
                                                   << "2024-05-01T11:50:30.000Z";
        // Two hours back from 01:00 crosses midnight and the end of the month.
        QTest::newRow("offset hours only") << "2024-05-01T01:00+02"
                                           << "2024-04-30T23:00:00.000Z";
        QTest::newRow("Z") << "2024-05-01T10:20:30Z"
                           << "2024-05-01T10:20:30.000Z";
        QTest::newRow("blank before Z") << "2024-05-01 10:20:30 Z"
                                        << "2024-05-01T10:20:30.000Z";
        // Without a zone the time stays local and is written without a suffix; it is not converted
        // to UTC.
        QTest::newRow("no zone is local") << "2024-05-01T10:20:30"
                                          << "2024-05-01T10:20:30.000";
        QTest::newRow("date only") << "2024-05-01"
                                   << "2024-05-01T00:00:00.000";
        QTest::newRow("hours only") << "2024-05-01T07"
                                    << "2024-05-01T07:00:00.000";
        QTest::newRow("blank separator") << "2024-05-01 10:20"
                                         << "2024-05-01T10:20:00.000";
        QTest::newRow("basic form") << "20240501T102030Z"
                                    << "2024-05-01T10:20:30.000Z";
        QTest::newRow("milliseconds") << "2024-05-01T10:20:30.123Z"
                                      << "2024-05-01T10:20:30.123Z";
        QTest::newRow("microseconds") << "2024-05-01T10:20:30.123456Z"
                                      << "2024-05-01T10:20:30.123456Z";
        // The millisecond part is 0 but the microseconds are not, so all six digits are written.
        QTest::newRow("only microseconds") << "2024-05-01T10:20:30.000001"
                                           << "2024-05-01T10:20:30.000001";
        // Cut off, not rounded: rounding .1234567 would give .123457.
        QTest::newRow("digits past six dropped") << "2024-05-01T10:20:30.1234567Z"
                                                 << "2024-05-01T10:20:30.123456Z";
        QTest::newRow("comma fraction") << "2024-05-01T10:20:30,5Z"
                                        << "2024-05-01T10:20:30.500Z";
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z"
                                  << "2024-02-29T00:00:00.000Z";
        // Seven hours off 07:00 gives the very start of year 0. The same date at 00:00+07:00 would
        // fall before it and is among the refused texts.
        QTest::newRow("first writable moment") << "0000-01-01T07:00:00+07:00"
                                               << "0000-01-01T00:00:00.000Z";
        // One microsecond before the epoch. Splitting the negative count by rounding towards zero
        // would give a wrong second and fraction.
        QTest::newRow("before the epoch") << "1969-12-31T23:59:59.999999Z"
                                          << "1969-12-31T23:59:59.999999Z";
    }

    void readsDateTimes()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(DateTime::parse(text).toIso8601String(), written);
    }

    void refusesDateTimes_data()
    {
        QTest::addColumn<QString>("text");
        // The texts include unpadded or cut-off parts, a zone on a bare date, hour 24, stray
        // blanks and days that do not exist. The last two are well formed but leave the years 0000
        // to 9999 once moved to UTC: 23:00-05:00 on the last day is 04:00 in year 10000.
        for (const char* text : { "", "yesterday", "2024-5-1", "2024-05-01T", "2024-05-01T1", "2024-05-01Z",
                 "2024-13-01", "2023-02-29", "2024-05-01T24:00", "2024-05-01T10:60", "2024-05-01T10:20:30.",
                 "2024-05-01T10:20:30+7", "2024-05-01T10:20:30 ", " 2024-05-01", "2024-05-01t10:20",
                 "+2024-05-01", "2024-05-01T10:20:30+25:00", "0000-01-01T00:00:00+07:00",
                 "9999-12-31T23:00:00-05:00" })
            QTest::addRow("%s", text) << QString::fromLatin1(text);
    }

    void refusesDateTimes()
    {
        QFETCH(QString, text);
        QCOMPARE(outcomeOf([&] { DateTime::parse(text); }), Outcome::FormatError);
    }

    // 02:30 does not exist on that day. It is read with the offset in force before the change,
    // five hours behind UTC, which gives 07:30 UTC; the clocks then show 03:30.
    void localTimeInADaylightSavingGap()
    {
        qputenv("TZ", "EST5EDT,M3.2.0,M11.1.0"); // clocks go from 02:00 to 03:00 on 10 March 2024
        // Makes the C library read the changed TZ variable.
        tzset();
        const DateTime gap = DateTime::parse(u"2024-03-10T02:30:00");
        const QString local = gap.toIso8601String();
        const QString utc = gap.toUtc().toIso8601String();
        // Both texts are taken while the changed zone is in force. The zone is restored before the
        // comparisons because a failing QCOMPARE returns at once and would leave the later tests
        // in the wrong zone.
        useFixedTimeZone();
        QCOMPARE(local, QStringLiteral("2024-03-10T03:30:00.000"));
        QCOMPARE(utc, QStringLiteral("2024-03-10T07:30:00.000Z"));
    }

    void dateTimeMoments()
    {
        const DateTime utc = DateTime::parse(u"2024-05-01T03:20:30.999Z");
        const DateTime local = DateTime::parse(u"2024-05-01T10:20:30.999");
        QCOMPARE(utc.secondsSinceEpoch(), local.secondsSinceEpoch());
        // The .999 is dropped, not rounded up to the next second.
        QCOMPARE(utc.secondsSinceEpoch(), 1714533630);
        QVERIFY(utc != local); // same moment, different zone kind
        QCOMPARE(utc.toLocal(), local);
        QCOMPARE(local.toUtc().toIso8601String(), QStringLiteral("2024-05-01T03:20:30.999Z"));
        QCOMPARE(DateTime::fromSecondsSinceEpoch(-1, true).toIso8601String(),
            QStringLiteral("1969-12-31T23:59:59.000Z"));
        // QDateTime holds milliseconds, so the values used here have no finer part that the trip
        // could lose. The kind of zone has to survive as well, since equality includes it.
        QCOMPARE(DateTime::fromQDateTime(utc.toQDateTime()), utc);
        QCOMPARE(DateTime::fromQDateTime(local.toQDateTime()), local);
    }

    // The clock is read to the microsecond, so "now" written out takes six fraction digits
    // whenever its microseconds are not 0. One reading in a thousand falls on a whole
    // millisecond; a few hundred readings without a microsecond mean a millisecond clock.
    void nowCarriesMicroseconds()
    {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        std::optional<DateTime> fine;
        // Stops at the first reading with a microsecond part, so it normally takes one or two
        // readings.
        for (int i = 0; i < 500 && !fine; ++i)
            if (const DateTime now = DateTime::now(); now.microsecond() != 0)
                fine = now;
        QVERIFY(fine);
        QVERIFY(!fine->isUtc());
        // The bounds are whole milliseconds taken before and after, so equality is allowed at both
        // ends.
        QVERIFY(fine->millisecondsSinceEpoch() >= before);
        QVERIFY(fine->millisecondsSinceEpoch() <= QDateTime::currentMSecsSinceEpoch());
        const QString text = fine->toIso8601String();
        // The length stands for the format: six fraction digits and no zone suffix, as now() gives
        // local time.
        QCOMPARE(text.size(), QStringLiteral("2024-05-01T10:20:30.123456").size());
        QCOMPARE(DateTime::parse(text), *fine);
    }
};

QTEST_GUILESS_MAIN(TestJsonModel)
#include "test_json_model.moc"
