/*
 * Pins the exact JSON text that the bulletin records write, key order included. Hand-built records
 * go through toJson and jsonText, and the result is compared with literal text. One sample
 * bulletin and its expected text are shared by the last two tests: first as plain JSON, then
 * wrapped in Base64 inside a ShowInfo. The sample and its text must be changed together.
 */
#include "entity/v3/media.h"
#include "entity/v3/media_info.h"
#include "entity/v3/record_create.h"
#include "entity/v3/show_info.h"
#include "record_table.h"

namespace {

const Media kPlaceholder { 0, 0, 4, 0, 0, 0, QString() };
const Media kFm { 12, 1, 2, 0, 0, 300, QStringLiteral("99500") };

MediaInfo bulletin()
{
    // Values are matched to fields by position, so reordering the struct's fields breaks this.
    // 1714533630 is 2024-05-01 03:20:30 UTC and serves as both mid and created.
    return MediaInfo { 1714533630, QStringLiteral("Bản tin sáng"), 2, 1, 0, 127, { 21600, 43200, 64800 },
        { 600, 600, 300 }, 1714521600, 1717200000, { kFm }, 1, 1714533630 };
}

const QByteArray kBulletinText
    = R"({"mid":1714533630,"summary":"Bản tin sáng","prio":2,"mode":1,"repeat":0,"days":127,)"
      R"("ts":[21600,43200,64800],"ds":[600,600,300],"start":1714521600,"expired":1717200000,)"
      R"("files":[{"id":12,"index":1,"type":2,"size":0,"cs":0,"duration":300,"url":"99500"}],"version":1,)"
      R"("created":1714533630})";

} // namespace

class TestBulletinRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useFixedTimeZone(); }

    void mediaWritesSevenKeysInOrder()
    {
        QCOMPARE(jsonText(kPlaceholder.toJson()),
            QStringLiteral(R"({"id":0,"index":0,"type":4,"size":0,"cs":0,"duration":0,"url":""})"));
        // FM frequencies stay text.
        QCOMPARE(jsonText(kFm.toJson()),
            QStringLiteral(R"({"id":12,"index":1,"type":2,"size":0,"cs":0,"duration":300,"url":"99500"})"));
    }

    void recordCreateWritesMomentsAsText()
    {
        // A local moment is written without a zone suffix. With zero microseconds it gets three
        // decimals (".000"); the last argument of the third moment adds 5 microseconds, which
        // takes six (".000005").
        const RecordCreate record { { QStringLiteral("T1") }, 1714533630, QStringLiteral("s"), 4, 2, 0, 127,
            {}, {}, *DateTime::local(2024, 5, 1, 10, 20, 30), *DateTime::local(2024, 5, 1),
            *DateTime::local(2024, 6, 1, 0, 0, 0, 0, 5), { kPlaceholder } };
        QCOMPARE(jsonText(record.toJson()),
            QStringLiteral(
                R"({"rx_ids":["T1"],"mid":1714533630,"summary":"s","prio":4,"mode":2,"repeat":0,)"
                R"("days":127,"ts":[],"ds":[],"created":"2024-05-01T10:20:30.000",)"
                R"("start":"2024-05-01T00:00:00.000","expired":"2024-06-01T00:00:00.000005",)"
                R"("files":[{"id":0,"index":0,"type":4,"size":0,"cs":0,"duration":0,"url":""}]})"));
    }

    void mediaInfoWritesMomentsAsSeconds()
    {
        QCOMPARE(jsonText(bulletin().toJson()), QString::fromUtf8(kBulletinText));
    }

    void showInfoCarriesTheBulletinAsBase64()
    {
        const MediaInfo info = bulletin();
        const ShowInfo show { info.mid, 1, info.summary, 1, ShowInfo::encodeBulletin(info) };
        const QString text = jsonText(show.toJson());
        QCOMPARE(text,
            QStringLiteral(R"({"show_id":1714533630,"action":1,"description":"Bản tin sáng","version":1,)")
                + QStringLiteral(R"("show_info":")") + QString::fromLatin1(kBulletinText.toBase64())
                + QStringLiteral(R"("})"));
        // The device decodes it back to the exact compact bulletin, UTF-8 summary included.
        const QByteArray decoded
            = QByteArray::fromBase64(show.show_info.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // With AbortOnBase64DecodingErrors a bad character gives an empty array, so malformed
        // Base64 fails here instead of being skipped over.
        QCOMPARE(decoded, kBulletinText);
    }
};

QTEST_GUILESS_MAIN(TestBulletinRecords)
#include "test_bulletin_records.moc"
