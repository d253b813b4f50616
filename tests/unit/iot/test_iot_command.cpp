#include "bloc/bulletin/bulletin_payload.h"
#include "bloc/iot/iot_command.h"
#include "bloc/iot/iot_keys.h"
#include "bloc/iot/iot_platform.h"
#include "bloc/iot/iot_shows.h"
#include "entity/json/json_model.h"
#include "iot_cases.h"

#include <QtTest>

namespace {

const iot::ClockReading kClock { 1765843200, 30000 };

// The one object of an envelope text.
OrderedJson commandObject(const QByteArray& text)
{
    const OrderedJson envelope = decodeJson(text);
    return envelope.at(0);
}

QByteArray vs(const IotCommand& command)
{
    return QByteArray::fromStdString(commandObject(command.text()).at("vs").get<std::string>());
}

// The bulletin inside a show payload "[{...,"show_info":BASE64}]", and the ShowInfo itself.
struct ShowParts {
    OrderedJson showInfo;
    QByteArray base64;
    QByteArray bulletin;
};
ShowParts showParts(const IotCommand& command)
{
    const OrderedJson payload = decodeJson(vs(command));
    ShowParts parts;
    parts.showInfo = payload.at(0);
    parts.base64 = QByteArray::fromStdString(parts.showInfo.at("show_info").get<std::string>());
    parts.bulletin = QByteArray::fromBase64(parts.base64, QByteArray::AbortOnBase64DecodingErrors);
    return parts;
}

Bootstrap bootstrapWith(const QString& key, const QStringList& channels)
{
    Bootstrap reply;
    reply.mainflux_id = QStringLiteral("thing-1");
    reply.mainflux_key = key;
    for (const QString& id : channels)
        reply.mainflux_channels.append({ id, QStringLiteral("messages"), OrderedJson() });
    return reply;
}

} // namespace

class TestIotCommand : public QObject {
    Q_OBJECT
private slots:
    // The envelope byte for byte; a JSON payload comes back from "vs" unchanged.
    void envelopeText_data()
    {
        QTest::addColumn<int>("row");
        const QList<EnvelopeCase> cases = envelopeCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases.at(i).name) << i;
    }
    void envelopeText()
    {
        QFETCH(int, row);
        const EnvelopeCase c = envelopeCases().at(row);
        const QByteArray text = c.command.text();
        QCOMPARE(text, c.text);
        const OrderedJson object = commandObject(text);
        QCOMPARE(QString::fromStdString(object.at("n").get<std::string>()), c.command.name());
        QVERIFY(object.at("t").is_number_integer());
        QCOMPARE(vs(c.command), c.command.payload.toUtf8());
        if (c.payloadIsJson)
            QCOMPARE(encodeJson(decodeJson(vs(c.command))), c.command.payload.toUtf8());
    }

    // Both test shows: "t" the clock's now, the ShowInfo's values, and a padded standard Base64
    // of the exact bulletin, whose one clock reading gives every "now".
    void testShowPayloads()
    {
        const IotCommand audio = iot::audioShowCommand(
            { QStringLiteral("TARN0001"), QStringLiteral("http://files.test/a b.mp3"), 123, 456, 29, 16, 3 },
            kClock);
        QCOMPARE(audio.name(), QStringLiteral("TARN0001:d:16"));
        QCOMPARE(audio.t, kClock.now);
        ShowParts parts = showParts(audio);
        QCOMPARE(parts.bulletin, audioBulletin());
        QCOMPARE(parts.base64, audioBulletin().toBase64());
        QCOMPARE(parts.base64.size() % 4, 0);
        QCOMPARE(encodeJson(parts.showInfo),
            QByteArray("{\"show_id\":33333,\"action\":16,\"description\":\"ShowTest\",\"version\":3,\"show_"
                       "info\":\"")
                + parts.base64 + "\"}");
        QVERIFY(vs(audio).startsWith("[{") && vs(audio).endsWith("}]"));

        const IotCommand fm = iot::fmShowCommand({ QStringLiteral("TARN0001"), 106.0, 4, 7 }, kClock);
        QCOMPARE(fm.t, kClock.now);
        parts = showParts(fm);
        QCOMPARE(parts.bulletin, fmBulletin("106000"));
        QCOMPARE(encodeJson(parts.showInfo),
            QByteArray(
                "{\"show_id\":11111,\"action\":4,\"description\":\"ShowTest\",\"version\":7,\"show_info\":\"")
                + parts.base64 + "\"}");
    }

    void fmKilohertzIsRounded_data()
    {
        QTest::addColumn<double>("megahertz");
        QTest::addColumn<QByteArray>("kilohertz");
        QTest::newRow("106.0") << 106.0 << QByteArray("106000");
        QTest::newRow("88.3, not 88299") << 88.3 << QByteArray("88300");
        QTest::newRow("0 (a delete without a frequency)") << 0.0 << QByteArray("0");
    }
    void fmKilohertzIsRounded()
    {
        QFETCH(double, megahertz);
        QFETCH(QByteArray, kilohertz);
        const IotCommand fm = iot::fmShowCommand({ QStringLiteral("D"), megahertz, 1, 1 }, kClock);
        QCOMPARE(showParts(fm).bulletin, fmBulletin(kilohertz));
    }

    void streambackAndBulletinCommands()
    {
        const IotCommand start = iot::streambackCommand({ QStringLiteral("TARN0001"),
            QStringLiteral("icecast://source:pa%24s@127.0.0.1:1724/dorvik_test"), 300, 0 });
        QCOMPARE(start.text(), streambackStartText());
        QCOMPARE(iot::streambackCommand(iot::streambackStop(QStringLiteral("TARN0001"))).text(),
            streambackStopText());

        RecordCreate record;
        record.mid = 42;
        record.summary = QStringLiteral("Bản tin sáng");
        record.created = *DateTime::utc(2026, 12, 15, 8, 30, 5, 750);
        record.start = *DateTime::utc(2026, 12, 16);
        record.expired = *DateTime::utc(2026, 12, 20);
        const IotCommand bulletin = iot::recordCommand(record, QStringLiteral("TARN0001"));
        QCOMPARE(bulletin.name(), QStringLiteral("TARN0001:d:16"));
        QCOMPARE(bulletin.t, record.created.secondsSinceEpoch());
        QCOMPARE(bulletin.t, qint64(1797323405));
        QCOMPARE(bulletin.payload, bulletin::payload(record));
        QVERIFY(bulletin.text().contains("Bản tin sáng"));
        QCOMPARE(iot::recordCommand(record, QString()).name(), QStringLiteral(":d:16"));
    }

    // The log form of a streamback command: the source URL with its password masked before it
    // was encoded, whatever the password's escapes; the device gets the URL whole. A command
    // without secrets logs as it is sent.
    void streambackLogsNoPassword()
    {
        const QString url = QStringLiteral("icecast://source:pa%24s%2fw@127.0.0.1:1724/x");
        const IotCommand command = iot::streambackCommand({ QStringLiteral("D"), url, 300, 0 });
        QCOMPARE(
            QString::fromStdString(decodeJsonObject(vs(command)).at("stream_url").get<std::string>()), url);
        const QString logged = QString::fromUtf8(command.logText());
        QVERIFY(logged.contains(QStringLiteral("icecast://source:********@127.0.0.1:1724/x")));
        for (const char* form : { "pa%24s", "pa$s", "%2fw", "%2Fw", "/w" })
            QVERIFY2(!logged.contains(QLatin1String(form)), form);

        const IotCommand plain { QStringLiteral("D"), IotCode::Show, 1, QStringLiteral("[]") };
        QCOMPARE(plain.logText(), plain.text());
    }

    // The key and path belong to the device they came for; anything short of a full set clears them.
    void keysAreHeldPerDevice()
    {
        IotKeys keys;
        const QStringList channels { QStringLiteral("chan-1"), QStringLiteral("chan-2") };
        keys.takeIdentity(QStringLiteral("DEV1"), QStringLiteral("thing"), QStringLiteral("key-1"), channels);
        QCOMPARE(keys.targetFor(QStringLiteral("DEV1"))->thingKey, QStringLiteral("key-1"));
        QCOMPARE(keys.targetFor(QStringLiteral("DEV1"))->messagePath(),
            QStringLiteral("channels/chan-1/messages/virelv3/d"));
        QVERIFY(!keys.targetFor(QStringLiteral("DEV2")));
        QVERIFY(!keys.targetFor(QString()));

        struct Lacking {
            QString id, thingId, key;
            QStringList channels;
        };
        const QList<Lacking> lacking {
            { QStringLiteral("DEV1"), QString(), QStringLiteral("key-1"), channels },
            { QStringLiteral("DEV1"), QStringLiteral("thing"), QString(), channels },
            { QStringLiteral("DEV1"), QStringLiteral("thing"), QStringLiteral("key-1"), {} },
            { QString(), QStringLiteral("thing"), QStringLiteral("key-1"), channels },
            { QStringLiteral("DEV1"), QStringLiteral("thing"), QStringLiteral("key-1"),
                { QStringLiteral("..") } },
        };
        for (const Lacking& l : lacking) {
            keys.takeIdentity(
                QStringLiteral("DEV1"), QStringLiteral("thing"), QStringLiteral("key-1"), channels);
            keys.takeIdentity(l.id, l.thingId, l.key, l.channels);
            QVERIFY(!keys.targetFor(QStringLiteral("DEV1")));
        }

        // Another device's identity takes the holder over; a channel is one path segment.
        keys.takeIdentity(QStringLiteral("DEV2"), QStringLiteral("t"), QStringLiteral("key-2"),
            { QStringLiteral("a/b?c#d%e f") });
        QVERIFY(!keys.targetFor(QStringLiteral("DEV1")));
        QCOMPARE(keys.targetFor(QStringLiteral("DEV2"))->messagePath(),
            QStringLiteral("channels/a%2Fb%3Fc%23d%25e%20f/messages/virelv3/d"));

        // A bootstrap reply for a device: its key and first channel; one without a channel keeps
        // what is held, for this device or another; one without a key clears it.
        keys.takeBootstrap(QStringLiteral("DEV3"), bootstrapWith(QStringLiteral("key-3"), channels));
        QCOMPARE(keys.targetFor(QStringLiteral("DEV3"))->thingKey, QStringLiteral("key-3"));
        QVERIFY(!keys.targetFor(QStringLiteral("DEV2")));
        keys.takeBootstrap(QStringLiteral("DEV3"), bootstrapWith(QStringLiteral("key-4"), {}));
        QCOMPARE(keys.targetFor(QStringLiteral("DEV3"))->thingKey, QStringLiteral("key-3"));
        keys.takeBootstrap(QStringLiteral("DEV4"), bootstrapWith(QStringLiteral("key-4"), {}));
        QVERIFY(!keys.targetFor(QStringLiteral("DEV4")));
        QCOMPARE(keys.targetFor(QStringLiteral("DEV3"))->thingKey, QStringLiteral("key-3"));
        keys.takeBootstrap(QStringLiteral("DEV3"), bootstrapWith(QString(), channels));
        QVERIFY(!keys.targetFor(QStringLiteral("DEV3")));
    }
};

QTEST_GUILESS_MAIN(TestIotCommand)
#include "test_iot_command.moc"
