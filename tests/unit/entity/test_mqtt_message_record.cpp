// The received-message record: what the writer puts down, the reader finds again.

#include "entity/mqtt_message_record.h"

#include <QRandomGenerator>
#include <QtTest>

#include <nlohmann/json.hpp>
#include <simdjson.h>

namespace {

// The verdict of nlohmann's accept(), which decided the records before, mended where it let a
// record stop being JSON: a NUL it reads as the end of the text, a byte order mark it skips.
bool acceptedWhole(QByteArrayView utf8)
{
    return !utf8.contains('\0') && !utf8.startsWith("\xEF\xBB\xBF")
        && nlohmann::ordered_json::accept(utf8.cbegin(), utf8.cend());
}

// A strict RFC 8259 reader of a whole record (simdjson takes no byte order mark and no NUL).
bool strictlyJson(const QString& record)
{
    const QByteArray utf8 = record.toUtf8();
    simdjson::dom::parser parser;
    return !parser.parse(simdjson::padded_string(std::string_view(utf8.data(), size_t(utf8.size())))).error();
}

} // namespace

class TestMqttMessageRecord : public QObject {
    Q_OBJECT
private slots:
    void readerFindsTheWritersTime_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::newRow("json object") << R"({"a":1})";
        QTest::newRow("text") << "hello";
        QTest::newRow("empty") << "";
        // The member's own words inside the payload come before the real one.
        QTest::newRow("json holding a time member") << R"({"x": 1, "time": 5})";
        QTest::newRow("text holding a time member") << R"(, "time": 5})";
    }

    void readerFindsTheWritersTime()
    {
        QFETCH(QString, payload);
        const qint64 time = 1'700'000'000'123;
        const QString record = mqtt_message_record::write(QStringLiteral("t/1"), payload, time);
        QCOMPARE(mqtt_message_record::arrivalTime(record).value_or(-1), time);
    }

    // The check keeps the verdicts of the one before it, nlohmann's accept() on the text's UTF-8,
    // where simdjson alone would differ (integers beyond 64 bits, nesting past 1024) and around
    // them, but for a NUL or a leading byte order mark outside a string: the text is then no
    // JSON. Documents past the parser kept for small ones too.
    void isJsonKeepsTheFormerVerdicts_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("json");
        const QString bom(QChar(0xFEFF));
        const QString nul(QChar(0));
        const QString deep = QString(2000, QLatin1Char('[')) + QString(2000, QLatin1Char(']'));
        const QString big
            = QStringLiteral("[") + QStringLiteral("{\"v\": -42.5, \"s\": \"chào\"},").repeated(110000);
        QTest::newRow("object") << R"({"a": [1, {"b": null}]})" << true;
        QTest::newRow("scalar") << "-0.5e-3" << true;
        QTest::newRow("string") << R"("xin chào")" << true;
        QTest::newRow("blanks around") << " \t\r\n{} \n" << true;
        QTest::newRow("form feed is no blank") << "\f{}" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks only") << "  " << false;
        QTest::newRow("text") << "hello" << false;
        QTest::newRow("two documents") << "{}{}" << false;
        QTest::newRow("trailing comma") << "[1,]" << false;
        QTest::newRow("cut off") << "{\"a\": [1, 2" << false;
        QTest::newRow("unclosed string") << "[\"abc" << false;
        QTest::newRow("control character in a string") << "\"a\tb\"" << false;
        QTest::newRow("bad escape") << R"("\x")" << false;
        QTest::newRow("surrogate pair") << R"("\ud83d\ude00")" << true;
        QTest::newRow("lone high surrogate") << R"("\ud800")" << false;
        QTest::newRow("lone low surrogate") << R"("\udc00")" << false;
        QTest::newRow("byte order mark first") << bom + "{}" << false;
        QTest::newRow("byte order mark alone") << bom << false;
        QTest::newRow("byte order mark after a blank") << " " + bom + "{}" << false;
        QTest::newRow("byte order mark twice") << bom + bom + "{}" << false;
        QTest::newRow("NUL ends the text") << "{}" + nul + "not read" << false;
        QTest::newRow("NUL after a number") << "12" + nul << false;
        QTest::newRow("NUL after blanks") << "{\"temp\":21}\r\n" + nul << false;
        QTest::newRow("byte order mark in a string") << "\"" + bom + "\"" << true;
        QTest::newRow("NUL before the end") << "[1," + nul + "2]" << false;
        QTest::newRow("NUL in a string") << "\"a" + nul + "b\"" << false;
        QTest::newRow("NUL first") << nul + "{}" << false;
        QTest::newRow("largest unsigned 64-bit") << "18446744073709551615" << true;
        QTest::newRow("integer past 64 bits") << "18446744073709551616" << true;
        QTest::newRow("negative past 64 bits") << "[-9223372036854775809]" << true;
        QTest::newRow("thirty digits") << R"({"id": 123456789012345678901234567890})" << true;
        QTest::newRow("400 digits: infinite") << QString(400, u'1') << false;
        QTest::newRow("exponent overflow") << "1e999" << false;
        QTest::newRow("exponent underflow") << "1e-400" << true;
        QTest::newRow("leading zero") << "01" << false;
        QTest::newRow("bare minus") << "[-]" << false;
        QTest::newRow("nesting 2000 deep") << deep << true;
        QTest::newRow("nesting 2000 deep, one short") << deep.chopped(1) << false;
        QTest::newRow("3 MB document") << big.chopped(1) + "]" << true;
        QTest::newRow("3 MB document cut off") << big << false;
        QTest::newRow("3 MB document, 30 digits at its end")
            << big + "123456789012345678901234567890]" << true;
        QTest::newRow("3 MB text") << QString(3 << 20, u'x') << false;
        QTest::newRow("small after large") << "[true, false]" << true;
    }

    void isJsonKeepsTheFormerVerdicts()
    {
        QFETCH(QString, payload);
        QFETCH(bool, json);
        const QByteArray utf8 = payload.toUtf8();
        QCOMPARE(acceptedWhole(utf8), json);
        QCOMPARE(mqtt_message_record::isJson(payload), json);
    }

    // Documents with a byte changed, put in or taken out, many times over, checked by both: the
    // verdicts agree on every one (nlohmann's mended for a NUL, which it reads as the end).
    void isJsonAgreesWithTheFormerCheckOnMutatedDocuments()
    {
        const QByteArray seeds[] = {
            R"({"a": [1, -0.5e-3, {"b": null, "c": true}], "d": "x\u00e9\ud83d\ude00\n"})",
            R"([[[], {}], [{"k": [false, 18446744073709551616, 1e308, 1.7976931348623157e308]}]])",
            "\"xin ch\xC3\xA0o \\/ \xE2\x82\xAC \xF0\x9F\x98\x80\"",
            R"({"t":0,"level":-42.5,"state":"playing","note":"a"} )",
            "  -12.5E+7 ",
        };
        const QByteArray alphabet
            = QByteArrayLiteral("{}[],:\"\\/ \t\n\r\f-+.eE0129xutrnfalsbcd\x01\x7f\xc3\xa9\xff\xed\xa0")
            + QByteArray(1, '\0');
        QRandomGenerator random(42);
        int agreed = 0;
        for (const QByteArray& seed : seeds) {
            QCOMPARE(mqtt_message_record::isJsonUtf8(seed), acceptedWhole(seed));
            for (int round = 0; round < 4000; ++round) {
                QByteArray text = seed;
                for (int change = int(random.bounded(1, 4)); change > 0; --change) {
                    const int at = int(random.bounded(text.size() + 1));
                    const char c = alphabet.at(int(random.bounded(alphabet.size())));
                    switch (random.bounded(3)) {
                    case 0:
                        text.insert(at, c);
                        break;
                    case 1:
                        if (at < text.size())
                            text[at] = c;
                        break;
                    default:
                        if (at < text.size())
                            text.remove(at, 1);
                    }
                }
                const bool former = acceptedWhole(text);
                QVERIFY2(
                    mqtt_message_record::isJsonUtf8(text) == former, text.toPercentEncoding().constData());
                agreed += former;
            }
        }
        QVERIFY(agreed > 500); // enough of them still JSON
    }

    // A payload's record checks the payload's own bytes where they are its text's UTF-8, and
    // reads the same as the record of its text.
    void payloadRecordIsItsTextsRecord_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("json");
        QTest::newRow("object") << QByteArray(R"({"a": "chào"})") << true;
        QTest::newRow("text") << QByteArray("chào") << false;
        QTest::newRow("byte order mark, dropped by the decoder") << QByteArray("\xEF\xBB\xBF[1]") << true;
        QTest::newRow("two byte order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[1]") << false;
        QTest::newRow("three byte order marks")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[1]") << false;
        QTest::newRow("not UTF-8, JSON once read byte by byte") << QByteArray("\"\xE9\"") << true;
        QTest::newRow("not UTF-8, text") << QByteArray("\xFF\x41") << false;
        QTest::newRow("NUL after a document") << QByteArray("{}\0x", 4) << false;
    }

    void payloadRecordIsItsTextsRecord()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, json);
        const QString text = mqtt_message_record::payloadText(payload);
        QCOMPARE(mqtt_message_record::isJson(text), json);
        QCOMPARE(mqtt_message_record::fromPayload(QStringLiteral("t"), payload, 5),
            mqtt_message_record::write(QStringLiteral("t"), text, 5));
    }

    // A device that publishes a C string sends its terminator too: the record still reads as JSON
    // to a strict reader, the payload's text kept whole as a string.
    void everyRecordIsJson_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("msg"); // the record's "msg" as written
        const auto row = [](const char* name, QByteArray payload, const char* msg) {
            QTest::newRow(name) << payload << QString::fromUtf8(msg);
        };
        row("object, then NUL", QByteArray("{\"temp\":21}\0", 12), "\"{\\\"temp\\\":21}\\u0000\"");
        row("object, line end, NUL", QByteArray("{\"temp\":21}\r\n\0", 14),
            "\"{\\\"temp\\\":21}\\r\\n\\u0000\"");
        row("NUL, then more", QByteArray("{}\0not read", 11), "\"{}\\u0000not read\"");
        row("true, then NUL", QByteArray("true\0", 5), "\"true\\u0000\"");
        // Not UTF-8: read byte by byte.
        row("number, NUL, bytes past ASCII", QByteArray("12\0\xFF\xFE", 5), "\"12\\u0000\u00FF\u00FE\"");
        row("two byte order marks", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{\"temp\":21}"),
            "\"\uFEFF{\\\"temp\\\":21}\"");
        // Still the payload itself.
        row("one byte order mark", QByteArray("\xEF\xBB\xBF{\"temp\":21}"), R"({"temp":21})");
        row("object", QByteArray("{\"temp\":21}\r\n"), "{\"temp\":21}\r\n");
        row("NUL inside a string, escaped", QByteArray(R"(["a\u0000b"])"), R"(["a\u0000b"])");
    }
    void everyRecordIsJson()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, msg);
        const QString record = mqtt_message_record::fromPayload(QStringLiteral("dev/probe"), payload, 1234);
        QCOMPARE(record,
            QStringLiteral("{\"topic\": \"dev/probe\", \"msg\": ") + msg
                + QStringLiteral(", \"time\": 1234}"));
        QVERIFY2(strictlyJson(record), qPrintable(record));
        QCOMPARE(mqtt_message_record::arrivalTime(record).value_or(-1), 1234);
    }

    // The strict reader the records are held to refuses what the former check let through.
    void theStrictReaderRefusesARawNulOrMark()
    {
        QVERIFY(strictlyJson(QStringLiteral(R"({"msg": {"temp":21}})")));
        QVERIFY(!strictlyJson(QStringLiteral("{\"msg\": {\"temp\":21}") + QChar(0) + QStringLiteral("}")));
        QVERIFY(!strictlyJson(QStringLiteral("{\"msg\": ") + QChar(0xFEFF) + QStringLiteral("{}}")));
    }

    void textsWithoutATimeHaveNone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("no time member") << R"({"topic": "t", "msg": 1})";
        QTest::newRow("time not a number") << R"({"topic": "t", "msg": 1, "time": "x"})";
    }

    void textsWithoutATimeHaveNone()
    {
        QFETCH(QString, text);
        QVERIFY(!mqtt_message_record::arrivalTime(text).has_value());
    }
};

QTEST_GUILESS_MAIN(TestMqttMessageRecord)
#include "test_mqtt_message_record.moc"
