// The media library's request address and reply reading, and the rows of its table source.

#include "bloc/media_library.h"
#include "fakes/fake_media_library.h"
#include "widgets/media_library_source.h"
#include "widgets/palette_colors.h"

#include <QTest>

// Exercises the media library in three stages: building the request address, turning a status and
// body into an outcome, and turning items into the cells and rows of a table. The address, reply
// and column checks are table-driven: each data slot fills columns that the slot of the same name
// fetches, so a column's name and type must agree in both. The row and sort checks share one list
// with the source by shared pointer, so a reordering by the source shows in the test's own list.
// The metatype declarations let optional values travel through the test tables.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Stands at the end of a row's tap: the override writes down the item's mid and index, so a test
// can read which item was taken and from which row.
class RecordingSource : public MediaLibrarySource {
public:
    using MediaLibrarySource::MediaLibrarySource;
    QList<std::pair<qint64, int>> taken; // mid, index

protected:
    void takeMedia(const MediaFileInfo& item, int index) override { taken.append({ item.mid, index }); }
};

// The mid, the duration and the creation time keep their defaults; a test that depends on one sets
// it on the returned item.
MediaFileInfo item(qint64 type, const QString& url, qint64 size = 0, const QString& name = {})
{
    MediaFileInfo m;
    m.type = type;
    m.url = url;
    m.size = size;
    m.name = name;
    return m;
}

QStringList names(const QList<MediaFileInfo>& items)
{
    QStringList out;
    for (const MediaFileInfo& m : items)
        out << m.name;
    return out;
}

} // namespace

// No state passes between the slots: each builds its own list and source, so one can be run alone.
class TestMediaLibrary : public QObject {
    Q_OBJECT
private slots:
    void requestAddress_data();
    void requestAddress();
    void replyReading_data();
    void replyReading();
    void typeAndSizeColumns_data();
    void typeAndSizeColumns();
    void createdColumnIsLocalTimeWithMilliseconds();
    void rowsNumberFromOneAndTakeTheirItem();
    void sortByNameComparesCodeUnits();
};

void TestMediaLibrary::requestAddress_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("url");
    const QString base = QStringLiteral("https://a.invalid/admin/medias?limit=10&offset=");
    // A null name still sends an empty name parameter, and type -1 is sent as it is rather than
    // left out.
    QTest::newRow("opening") << qint64(0) << QString() << -1 << base + "0&name=&media_id=0&type=-1";
    QTest::newRow("blank in the name")
        << qint64(20) << QStringLiteral("a b") << 3 << base + "20&name=a%20b&media_id=0&type=3";
    // The name is encoded as UTF-8 bytes, so ê becomes %C3%AA. Its & and = must be encoded too, or
    // the server would read x=1 as a parameter of its own.
    QTest::newRow("reserved and Vietnamese") << qint64(10) << QStringLiteral("tên&x=1") << 5
                                             << base + "10&name=t%C3%AAn%26x%3D1&media_id=0&type=5";
}

void TestMediaLibrary::requestAddress()
{
    QFETCH(qint64, offset);
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QString, url);
    QCOMPARE(media_library::mediasUrl(QStringLiteral("https://a.invalid"), offset, name, type), url);
}

void TestMediaLibrary::replyReading_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QString>>("message");
    QTest::addColumn<std::optional<int>>("pageNumber");
    QTest::addColumn<int>("items"); // -1: no page
    QTest::addColumn<qint64>("total"); // -1: no total

    const QByteArray one = FakeMediaLibrary::itemJson(FakeMediaLibrary::numbered(1).first(), 0);
    using S = std::optional<QString>;
    using N = std::optional<int>;
    // A failed status gives a message of the status, a colon and the body; with an empty body the
    // colon and blank remain, as in the next row.
    QTest::newRow("503") << qint64(0) << 503 << QByteArray("x") << S("503: x") << N() << -1 << qint64(-1);
    QTest::newRow("401 empty body") << qint64(0) << 401 << QByteArray() << S("401: ") << N() << -1
                                    << qint64(-1);
    // Without a list of items the total is not taken either, though the body says 3; a null list
    // counts the same as a missing one.
    QTest::newRow("no items") << qint64(0) << 200 << QByteArray(R"({"total":3})") << S("danh sách trống")
                              << N() << -1 << qint64(-1);
    QTest::newRow("null items") << qint64(0) << 200 << QByteArray(R"({"total":3,"items":null})")
                                << S("danh sách trống") << N() << -1 << qint64(-1);
    // An empty list past the end stays on the page before: offset 30 gives 30 / 10 = 3, where a
    // filled reply at offset 20 gives 20 / 10 + 1 = 3. Neither a page nor the total 30 is handed
    // on.
    QTest::newRow("empty items keep the page")
        << qint64(30) << 200 << QByteArray(R"({"total":30,"items":[]})") << S() << N(3) << -1 << qint64(-1);
    QTest::newRow("a page at 20") << qint64(20) << 200 << QByteArray(R"({"total":25,"items":[)" + one + "]}")
                                  << S() << N(3) << 1 << qint64(25);
    QTest::newRow("missing offset reads 0")
        << qint64(0) << 200 << QByteArray(R"({"total":1,"items":[)" + one + "]}") << S() << N(1) << 1
        << qint64(1);
    // Of the wrong shape: nothing changes and nothing is said.
    QTest::newRow("no total") << qint64(0) << 200 << QByteArray(R"({"items":[)" + one + "]}") << S() << N()
                              << -1 << qint64(-1);
    // The mid is a string where a number is due. Such a mismatch is silent, unlike the unparsable
    // date below, which gives a message.
    QTest::newRow("an item of the wrong kind")
        << qint64(0) << 200 << QByteArray(R"({"total":1,"items":[{"mid":"1"}]})") << S() << N() << -1
        << qint64(-1);
    // The failure kind: the decoder's own text reaches the technician ("*" stands for it).
    QTest::newRow("not JSON") << qint64(0) << 200 << QByteArray("<html>") << S("*") << N() << -1
                              << qint64(-1);
    QByteArray badDate = one;
    // The text replaced must be the date the fake writes for its item; if the two drift apart,
    // nothing is replaced and the row carries a good item.
    badDate.replace("2024-05-06T07:08:09.000", "yesterday");
    QTest::newRow("a date that does not parse")
        << qint64(0) << 200 << QByteArray(R"({"total":1,"items":[)" + badDate + "]}") << S("*") << N() << -1
        << qint64(-1);
    QTest::newRow("an array") << qint64(0) << 200 << QByteArray("[]") << S() << N() << -1 << qint64(-1);
}

void TestMediaLibrary::replyReading()
{
    QFETCH(qint64, offset);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QString>, message);
    QFETCH(std::optional<int>, pageNumber);
    QFETCH(int, items);
    QFETCH(qint64, total);
    const media_library::Outcome outcome = media_library::interpretReply(offset, status, body);
    // An empty optional never equals "*", so rows expecting no message take the other branch,
    // which requires the outcome to have none. For "*" any non-empty text will do, as the wording
    // belongs to the decoder.
    if (message == QStringLiteral("*"))
        QVERIFY(outcome.message && !outcome.message->isEmpty());
    else
        QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.pageNumber, pageNumber);
    // An absent page maps to -1, which keeps it distinct from a page with 0 items.
    QCOMPARE(outcome.page ? int(outcome.page->items.size()) : -1, items);
    QCOMPARE(outcome.total.value_or(-1), total);
}

void TestMediaLibrary::typeAndSizeColumns_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("sizeText");
    QTest::newRow("file") << qint64(1) << "u"
                          << "FILE"
                          << "4096";
    QTest::newRow("header") << qint64(5) << "u"
                            << "HEADER"
                            << "4096";
    // For type 2 the url holds the frequency in kHz: 99500 / 1000 shows as 99.5. One decimal is
    // kept even for whole values, so 106000 reads 106.0.
    QTest::newRow("fm 99.5") << qint64(2) << "99500"
                             << "FM"
                             << "99.5 mhz";
    QTest::newRow("fm whole MHz") << qint64(2) << "106000"
                                  << "FM"
                                  << "106.0 mhz";
    QTest::newRow("fm 88.1") << qint64(2) << "88100"
                             << "FM"
                             << "88.1 mhz";
    // A url that is not a whole number is shown unchanged and without the unit.
    QTest::newRow("fm not a number") << qint64(2) << "99.5"
                                     << "FM"
                                     << "99.5";
    QTest::newRow("link") << qint64(3) << "https://x.invalid/a"
                          << "LINK"
                          << "https://x.invalid/a";
    QTest::newRow("empty row type") << qint64(4) << "u4"
                                    << "UNKNOW"
                                    << "u4";
    QTest::newRow("unlisted") << qint64(9) << "u9"
                              << "UNKNOW"
                              << "u9";
}

void TestMediaLibrary::typeAndSizeColumns()
{
    QFETCH(qint64, type);
    QFETCH(QString, url);
    QFETCH(QString, typeText);
    QFETCH(QString, sizeText);
    QCOMPARE(MediaLibrarySource::typeText(type), typeText);
    // Every row gets the size 4096, so the rows that expect the url also prove that the size is
    // ignored for their type.
    QCOMPARE(MediaLibrarySource::sizeText(item(type, url, 4096)), sizeText);
}

void TestMediaLibrary::createdColumnIsLocalTimeWithMilliseconds()
{
    QCOMPARE(MediaLibrarySource::createdText(*DateTime::local(2024, 5, 6, 7, 8, 9)),
        QStringLiteral("2024-05-06 07:08:09.000"));
    // The fraction has three digits when there are no microseconds and six otherwise: 120 ms and
    // 456 µs give .120456.
    QCOMPARE(MediaLibrarySource::createdText(*DateTime::local(2024, 3, 5, 14, 7, 9, 120, 456)),
        QStringLiteral("2024-03-05 14:07:09.120456"));
    // A UTC time shows as the local clock shows it.
    const DateTime utc = *DateTime::utc(2024, 5, 6, 7, 8, 9);
    // The expected text goes through Qt's own conversion, so the check holds in whatever time zone
    // the test runs.
    const QDateTime local = utc.toQDateTime().toLocalTime();
    QCOMPARE(MediaLibrarySource::createdText(utc), local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

void TestMediaLibrary::rowsNumberFromOneAndTakeTheirItem()
{
    auto items = std::make_shared<QList<MediaFileInfo>>();
    for (int i = 0; i < 3; ++i) {
        MediaFileInfo m = item(1, QStringLiteral("u"), 10, QStringLiteral("n%1").arg(i));
        // The mids 40 to 42 differ from the indexes 0 to 2, so a mix-up of the two would show in
        // what is recorded.
        m.mid = 40 + i;
        // 3725 s = 1 × 3600 + 2 × 60 + 5, which the duration cell shows as 01:02:05.
        m.duration = 3725;
        items->append(m);
    }
    RecordingSource source(items);
    QCOMPARE(source.rowCount(), 3);
    // Rows are asked for from 0 but numbered from 1, so index 1 shows "2".
    const DataRow second = *source.getRow(1);
    QCOMPARE(second.cells.size(), 7);
    QCOMPARE(second.cells[1].text, QStringLiteral("2"));
    QCOMPARE(second.cells[2].text, QStringLiteral("n1"));
    QCOMPARE(second.cells[5].text, QStringLiteral("01:02:05"));
    QVERIFY(!second.cells[0].icon.isNull());
    QCOMPARE(second.background, palette_colors::withOpacity(palette_colors::red, 0.10));
    QCOMPARE(source.getRow(0)->background, palette_colors::withOpacity(palette_colors::red, 0.01));
    // An index equal to the row count gives no row, so callers must test the result before using
    // it.
    QVERIFY(!source.getRow(3));
    QVERIFY(!second.cells[0].onTap); // a tap on the icon does nothing
    // The tap runs through takeMedia with the item and its index from 0, not the number shown.
    second.cells[2].onTap();
    QCOMPARE(source.taken, (QList<std::pair<qint64, int>> { { 41, 1 } }));
}

void TestMediaLibrary::sortByNameComparesCodeUnits()
{
    auto items = std::make_shared<QList<MediaFileInfo>>();
    for (const char* n : { "b", "B", "a", "Ä", "B" })
        items->append(item(1, QString::fromUtf8(n), 0, QString::fromUtf8(n)));
    (*items)[1].mid = 1; // the first "B"
    RecordingSource source(items);
    int notices = 0;
    connect(&source, &DataTableSource::changed, this, [&] { ++notices; });
    const auto byName = [](const MediaFileInfo& m) { return m.name; };
    source.sort(byName, true);
    // By code unit B is 66, a 97, b 98 and Ä 196, so capitals come before small letters and Ä
    // last; a locale-aware comparison would order them differently.
    QCOMPARE(names(*items), (QStringList { "B", "B", "a", "b", "Ä" }));
    QCOMPARE(items->at(0).mid, 1); // equal names keep their order
    source.sort(byName, false);
    QCOMPARE(names(*items), (QStringList { "Ä", "b", "a", "B", "B" }));
    // Each sort announces itself exactly once, whichever its direction.
    QCOMPARE(notices, 2);
}

QTEST_MAIN(TestMediaLibrary)
#include "test_media_library.moc"
