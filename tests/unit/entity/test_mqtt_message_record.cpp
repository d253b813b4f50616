// The received-message record: what the writer puts down, the reader finds again.

#include "entity/mqtt_message_record.h"

#include <QtTest>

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
