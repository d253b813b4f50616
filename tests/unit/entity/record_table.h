#pragma once

// Table-driven record tests: each row names a record, gives a reply body and says whether
// the decode succeeds (and what toJson writes back) or which error kind it raises.

#include "entity/json/json_model.h"

#include <QHash>
#include <QtTest>

#include <ctime>
#include <functional>

enum class Outcome { Ok, TypeError, FormatError };
Q_DECLARE_METATYPE(Outcome)

using RecordRoundTrip = std::function<QString(const OrderedJson&)>;

template <class R> RecordRoundTrip roundTripOf()
{
    return [](const OrderedJson& json) { return jsonText(R::fromJson(json).toJson()); };
}

inline void addRecordColumns()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QByteArray>("written"); // empty: not checked
    QTest::addColumn<QString>("path"); // where a refused decode must point
}

inline void addDecoded(
    const char* name, const char* record, const QByteArray& body, const QByteArray& written = {})
{
    QTest::newRow(name) << QString::fromLatin1(record) << body << Outcome::Ok << written << QString();
}

inline void addRefused(
    const char* name, const char* record, const QByteArray& body, Outcome outcome, const char* path)
{
    QTest::newRow(name) << QString::fromLatin1(record) << body << outcome << QByteArray()
                        << QString::fromLatin1(path);
}

// Runs the current row against the decoders named in `records`.
inline void checkRecordRow(const QHash<QString, RecordRoundTrip>& records)
{
    QFETCH(QString, record);
    QFETCH(QByteArray, body);
    QFETCH(Outcome, outcome);
    QFETCH(QByteArray, written);
    QFETCH(QString, path);
    QVERIFY2(records.contains(record), qPrintable(record));
    const OrderedJson json = decodeJsonObject(body);
    try {
        const QString text = records[record](json);
        QCOMPARE(Outcome::Ok, outcome);
        if (!written.isEmpty())
            QCOMPARE(text, QString::fromUtf8(written));
    } catch (const JsonTypeError& e) {
        QVERIFY2(outcome == Outcome::TypeError, qPrintable(e.message()));
        QCOMPARE(e.path(), path);
    } catch (const JsonFormatError& e) {
        QVERIFY2(outcome == Outcome::FormatError, qPrintable(e.message()));
        QCOMPARE(e.path(), path);
    }
}

// Every test that decodes date-times runs at UTC+7 without daylight saving (a POSIX zone
// text, so no zone database is needed).
inline void useFixedTimeZone()
{
    qputenv("TZ", "ICT-7");
    tzset();
}
