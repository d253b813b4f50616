/*
 * Builds commands with national_payload and compares their payload text, code and time with
 * expected values written out by hand. The helpers assemble the expected texts, exactTexts_data
 * pairs them with freshly built commands, and exactTexts does the comparing. Because payloads are
 * compared as strings, key order and spacing count as well as values. Two further tests feed in
 * characters that need escaping, and the last one fills deployment settings step by step to see
 * when a sample becomes available.
 */
#include "bloc/htn/national_payload.h"
#include "bloc/htn/sarn_sample.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"

#include <QtTest>

using national_payload::Command;

namespace {

// The expected texts spell this number out as the value of 'ThoiGianSanXuat', so changing it here
// alone breaks the show rows.
constexpr qint64 kSendTime = 1765886400;

// The expected texts are written with ' for " so the table stays readable.
QString dq(const char* text)
{
    // The swap hits each apostrophe, so a text passed through here cannot contain a real one.
    // Values filled in afterwards with arg() are not touched.
    return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}

// The three URLs end in different signatures (aa, bb, cc), so a builder that put one in the wrong
// zone would fail the comparison.
national_payload::SarnSample sample()
{
    return { QStringLiteral("https://media.example/v1.mp4?X-Amz-Signature=aa"),
        QStringLiteral("https://media.example/i.png?X-Amz-Signature=bb"),
        QStringLiteral("https://media.example/v2.mp4?X-Amz-Signature=cc"), QStringLiteral("Lê Văn An"),
        QStringLiteral("An"), QStringLiteral("an@example.com") };
}

// The space before H29 belongs to the expected text. obelDelete spells out its own list because
// its entry has no 'CumLoaID' key.
const char* const kObelAreaWithCluster
    = "'DanhSachDiaBanNhan': [{'DichID': ' H29.00.00.100', 'TenDich': 'Demo QLF', 'CumLoaID': ''}]";

QString obelShow(
    const char* id, const char* kind, const char* title, const char* duration, const char* content)
{
    // arg() binds tighter than +, so it fills markers in the last piece only. %3 appears twice
    // there: the title is also the summary. The four-argument form replaces in a single pass, so a
    // percent sign inside one value is not taken as a marker for the next.
    return dq("{'NguonID': 'H299.00.00.000', 'TenNguon': 'Drem Vol', ") + dq(kObelAreaWithCluster)
        + dq(", 'BanTinID': '%1', 'LoaiBanTin': '%2', 'MucDoUuTien': '1', 'TieuDe': '%3', "
             "'LoaiLinhVuc': '1', 'NoiDungTomTat': '%3', 'ThoiGianSanXuat': 1765886400, "
             "'ThoiLuong': '%4', 'NoiDung': '%5', 'DiaBanTao': 'H299.00.00.000', "
             "'TenDiaBanTao': 'DremVol', 'NguonTin': 'H299.00.00.000'}")
              .arg(QString::fromUtf8(id), QString::fromUtf8(kind), QString::fromUtf8(title),
                  QString::fromUtf8(duration), QString::fromUtf8(content));
}

// Only the id varies: the FM deletion is expected to carry the title 'Test Audio' too.
QString obelDelete(const char* id)
{
    return dq("{'NguonID': 'H299.00.00.000', 'TenNguon': 'dovrel', 'LichPhatID': '%1', "
              "'TenLichPhat': 'Test Audio', 'DanhSachDiaBanNhan': [{'DichID': ' H29.00.00.100', "
              "'TenDich': 'Demo QLF'}]}")
        .arg(QString::fromUtf8(id));
}

QString threeZoneItem(int zone, const QString& url)
{
    // Zone 3 gives 'VungPhat': '3' and the id 'Zone3'. The URL is filled in last, so a percent
    // sequence inside it cannot be mistaken for a marker still waiting for its value.
    return dq("{'VungPhat': '%1', 'BanTinCongCongID': 'Zone%1', 'LoaiBanTin': '4', 'MucDoUuTien': '1', "
              "'TieuDe': 'Test khan cap', 'LoaiLinhVuc': '1', 'NoiDungTomTat': 'Test khan cap', "
              "'ThoiGianSanXuat': 1765886400, 'ThoiLuong': '00:00:29', 'TacGia': {'TenDayDu': 'Lê Văn An', "
              "'ButDanh': 'An', 'Email': 'an@example.com'}, 'NoiDung': '%2', 'DiaBanTao': 'H24.00.00.000', "
              "'TenDiaBanTao': 'H24.00.00.000', 'NguonTin': 'H24.00.00.000'}")
        .arg(zone)
        .arg(url);
}

} // namespace

// Lets a whole Command travel through the test table, whose columns are stored as QVariant.
Q_DECLARE_METATYPE(national_payload::Command)

class TestNationalPayload : public QObject {
    Q_OBJECT
private slots:
    // The builders run here, while the table is being filled, so exactTexts receives finished
    // commands.
    void exactTexts_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("payload");

        const QString file = QStringLiteral("http://files.example/test.mp3");
        QTest::newRow("audio 29 s") << national_payload::showAudio(file, 29, kSendTime) << 16
                                    << obelShow("test-audio", "3", "Test Audio", "00:00:29",
                                           "http://files.example/test.mp3");
        // 3725 s is 1 × 3600 + 2 × 60 + 5, hence 01:02:05; this row covers the hour and minute
        // fields that 29 s leaves at zero.
        QTest::newRow("audio 3725 s")
            << national_payload::showAudio(file, 3725, kSendTime) << 16
            << obelShow("test-audio", "3", "Test Audio", "01:02:05", "http://files.example/test.mp3");
        // The frequency is given in MHz and written in whole kHz: 106.0 becomes 106000. No
        // duration is passed, and the text has a fixed five minutes.
        QTest::newRow("FM 106.0") << national_payload::showFm(106.0, kSendTime) << 16
                                  << obelShow("test-fm", "2", "Test FM", "00:05:00", "106000");
        // 88.3 MHz is 88299.99... kHz in binary: rounded, not cut.
        QTest::newRow("FM 88.3") << national_payload::showFm(88.3, kSendTime) << 16
                                 << obelShow("test-fm", "2", "Test FM", "00:05:00", "88300");
        // Deletion texts contain no time, so the send time shows up only in the command's own time
        // field.
        QTest::newRow("delete audio")
            << national_payload::deleteShowAudio(kSendTime) << 22 << obelDelete("test-audio");
        QTest::newRow("delete FM") << national_payload::deleteShowFm(kSendTime) << 22
                                   << obelDelete("test-fm");
        QTest::newRow("one zone")
            << national_payload::showOneZone(QStringLiteral("http://files.example/clip.mp4"), 29, kSendTime)
            << 16
            << dq("{'NguonID': 'H24.00.00.000', 'TenNguon': 'H24.00.00.000', 'PhanVungManHinh': '0', "
                  "'DanhSachBanTin': [{'VungPhat': '0', 'BanTinCongCongID': 'OneZone', 'LoaiBanTin': '2', "
                  "'MucDoUuTien': '1', 'TieuDe': 'KC toan man hinh', 'LoaiLinhVuc': '1', "
                  "'NoiDungTomTat': 'KC toan man hinh', 'ThoiGianSanXuat': 1765886400, "
                  "'ThoiLuong': '00:00:29', 'NoiDung': 'http://files.example/clip.mp4', "
                  "'DiaBanTao': 'H24.00.00.000', 'TenDiaBanTao': 'H24.00.00.000', "
                  "'NguonTin': 'H24.00.00.000'}]}");
        const national_payload::SarnSample s = sample();
        // The items are expected in the order zone 3, 1, 2: first video, image, second video. A
        // payload listing them by zone number would fail.
        QTest::newRow("three zones") << national_payload::showThreeZone(s, kSendTime) << 16
                                     << dq("{'NguonID': 'H24.00.00.000', 'TenNguon': 'H24.00.00.000', "
                                           "'PhanVungManHinh': '1', 'DanhSachBanTin': [")
                + threeZoneItem(3, s.firstVideoUrl) + QStringLiteral(", ") + threeZoneItem(1, s.imageUrl)
                + QStringLiteral(", ") + threeZoneItem(2, s.secondVideoUrl) + QStringLiteral("]}");
        QTest::newRow("delete all") << national_payload::deleteAll(kSendTime) << 23
                                    << dq("{'NguonID': 'H299.00.00.000', 'TenNguon': 'H24.00.00.000', "
                                          "'LichPhatID': 'Zone1', 'TenLichPhat': 'KC toan man hinh'}");
    }

    void exactTexts()
    {
        QFETCH(Command, command);
        QFETCH(int, code);
        QFETCH(QString, payload);
        QCOMPARE(command.payload, payload);
        QCOMPARE(command.code, code);
        // "t" is the same clock reading as the show's production time.
        QCOMPARE(command.time, kSendTime);
    }

    // A URL that is not an ordinary one stays inside its string: escaped in the text, and
    // given back unchanged by a JSON reader.
    void awkwardUrlComesBackUnchanged()
    {
        const QString url = QStringLiteral("http://files.example/a\"b\\c\td/Tiếng Việt.mp3?x=1\n");
        for (const Command& command : { national_payload::showAudio(url, 29, kSendTime),
                 national_payload::showOneZone(url, 29, kSendTime) }) {
            // Quote, backslash, tab and newline are escaped, while slashes and Vietnamese letters
            // stay as they are: a"b\c plus a tab becomes a\"b\\c\t.
            QVERIFY(command.payload.contains(QStringLiteral(
                "\"NoiDung\": \"http://files.example/a\\\"b\\\\c\\td/Tiếng Việt.mp3?x=1\\n\"")));
            const OrderedJson decoded = decodeJsonObject(command.payload.toUtf8());
            // The audio command has 'NoiDung' at the top level; the one-zone command keeps it in
            // the first list item.
            const OrderedJson& show
                = decoded.contains("DanhSachBanTin") ? decoded["DanhSachBanTin"][0] : decoded;
            QCOMPARE(QString::fromStdString(show["NoiDung"].get<std::string>()), url);
        }
        national_payload::SarnSample s = sample();
        s.authorFullName = QStringLiteral("Nguyễn \"Bút\" \\ Thị");
        const OrderedJson decoded
            = decodeJsonObject(national_payload::showThreeZone(s, kSendTime).payload.toUtf8());
        // Checked before the loop, which would pass without comparing anything on an empty list.
        QCOMPARE(decoded["DanhSachBanTin"].size(), std::size_t(3));
        for (const OrderedJson& item : decoded["DanhSachBanTin"])
            QCOMPARE(QString::fromStdString(item["TacGia"]["TenDayDu"].get<std::string>()), s.authorFullName);
    }

    // Control characters take the envelope's forms: the short ones, else a unicode escape.
    void controlCharactersAreEscaped()
    {
        const QString payload
            = national_payload::showAudio(QStringLiteral("a\b\f\r\x01\x1f"), 29, kSendTime).payload;
        QVERIFY(payload.contains(QStringLiteral("\"NoiDung\": \"a\\b\\f\\r\\u0001\\u001f\"")));
    }

    // The sample counts only with its three URLs set; the author may stay empty.
    void sarnSampleFromTheDeployment()
    {
        TestHome home;
        TestDeployment deployment;
        const QString video1
            = QStringLiteral("https://media.example/v1.mp4?X-Amz-Credential=K1&X-Amz-Signature=s1");
        const QString image = QStringLiteral("https://media.example/i.png?X-Amz-Signature=s2#top");
        const QString video2 = QStringLiteral("https://media.example/v2.mp4");
        deployment.set(QStringLiteral("sarn_sample/first_video_url"), video1);
        deployment.set(QStringLiteral("sarn_sample/image_url"), image);
        QVERIFY(!sarn_sample::configured());
        // With this value all three URLs are present, yet the sample still does not count: an
        // address on a .invalid host is not accepted as set.
        deployment.set(
            QStringLiteral("sarn_sample/second_video_url"), QStringLiteral("https://media.invalid/v2.mp4"));
        QVERIFY(!sarn_sample::configured());
        // Replaces the value under the same key, which is the only URL change needed for the
        // sample to count.
        deployment.set(QStringLiteral("sarn_sample/second_video_url"), video2);
        deployment.set(QStringLiteral("sarn_sample/author_full_name"), QStringLiteral("Lê Văn An"));

        const std::optional<national_payload::SarnSample> s = sarn_sample::configured();
        QVERIFY(s);
        // Query strings and the #top fragment must come back character for character.
        QCOMPARE(s->firstVideoUrl, video1);
        QCOMPARE(s->imageUrl, image);
        QCOMPARE(s->secondVideoUrl, video2);
        QCOMPARE(s->authorFullName, QStringLiteral("Lê Văn An"));
        // The email was never set, and reads as empty without holding the sample back.
        QCOMPARE(s->authorEmail, QString());
    }
};

QTEST_GUILESS_MAIN(TestNationalPayload)
#include "test_national_payload.moc"
