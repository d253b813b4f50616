/*
 * Checks how records from cloud replies are decoded and written back, and how malformed bodies are
 * refused. The rows of records_data start from one valid body per record and change a single
 * detail, so a refusal can only come from that detail. checkRecordRow then picks the decoder by
 * record name and compares the written text, or the kind of error and the path it points to.
 * Playlists and media items get further tests of their own, because a playlist is written in
 * another form than it is read in and an item's time must keep its zone. All of it runs at UTC+7.
 */
#include "entity/media_response.h"
#include "entity/mqtt_client_info.h"
#include "entity/playlist.h"
#include "entity/user_login.h"
#include "entity/v3/bootstrap.h"
#include "platform/cloud_urls.h"
#include "record_table.h"

namespace {

const QByteArray kLogin
    = R"({"token":"t0k","user_id":"u1","user_name":"tech","full_name":"Kỹ thuật","role":2,)"
      R"("expire_date":1714533630,"notification_mode":0,"require_change_password":false})";
const QByteArray kProfile = R"({"Name":"lab","ClientId":"c-1","Host":"127.0.0.1","Port":1883,"Username":"u",)"
                            R"("Password":"p","SSLTLS":false,"State":true})";
// The %1 is filled in by cloudMedia; this text is not valid JSON until then.
const QByteArray kCloudMedia = R"({"ID":%1,"Name":"n","Type":1,"URL":"u","Value":1.5,"Duration":30,"Seq":0,)"
                               R"("Size":100,"CS":7})";
const QByteArray kItem
    = R"({"mid":5,"name":"Chuông","index":0,"type":1,"size":100,"cs":7,"duration":30,)"
      R"("url":"https://media/5.mp3","created":"2024-05-06T07:08:09.000Z","visibility":"public",)"
      R"("created_by":"admin"})";

QByteArray cloudMedia(int id)
{
    // Works on a copy, since replace changes the array in place and the template is shared by the
    // rows.
    return QByteArray(kCloudMedia).replace("%1", QByteArray::number(id));
}

QByteArray playlistBody(const QByteArray& medias)
{
    // The media text is pasted between the brackets as it is: an empty argument gives an empty
    // list, and several media need their commas from the caller.
    return R"({"ID":9,"Name":"Sáng","Description":"d","Onwer":"o","Level":1,"Duration":90,)"
           R"("CreatedAt":"2024-05-01T10:20:30+07:00","Private":false,"State":1,"Medias":[)"
        + medias + "]}";
}

QByteArray without(const QByteArray& body, const std::string& key)
{
    // Drops a top-level key by decoding and encoding again, so no stray comma is left behind as
    // cutting the text would do.
    OrderedJson json = decodeJsonObject(body);
    json.erase(key);
    return encodeJson(json);
}

} // namespace

class TestCloudRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useFixedTimeZone(); }

    void records_data()
    {
        addRecordColumns();
        // The content text comes back empty, while free-form metadata survives unchanged: 2.0 is
        // written as 2.0, not as 2.
        addDecoded("bootstrap content is never read", "Bootstrap",
            R"({"mainflux_id":"th","mainflux_key":"k","mainflux_channels":[{"id":"c1","name":"n","metadata":)"
            R"({"a":[1,2.0]}}],"content":"secret stuff"})",
            R"({"mainflux_id":"th","mainflux_key":"k","mainflux_channels":[{"id":"c1","name":"n","metadata":)"
            R"({"a":[1,2.0]}}],"content":""})");
        // Missing metadata is accepted and written back as an explicit null.
        addDecoded("bootstrap channel without metadata", "Bootstrap",
            R"({"mainflux_id":"th","mainflux_key":"k","mainflux_channels":[{"id":"c1","name":"n"}]})",
            R"({"mainflux_id":"th","mainflux_key":"k","mainflux_channels":[{"id":"c1","name":"n",)"
            R"("metadata":null}],"content":""})");
        // An empty channel list decodes, whereas a missing or null one is refused in the next
        // rows. No written text is given, so only the success is checked.
        addDecoded("bootstrap with no channels", "Bootstrap",
            R"({"mainflux_id":"th","mainflux_key":"k","mainflux_channels":[]})");
        addRefused("bootstrap without channels", "Bootstrap", R"({"mainflux_id":"th","mainflux_key":"k"})",
            Outcome::TypeError, "mainflux_channels");
        addRefused("bootstrap channels null", "Bootstrap",
            R"({"mainflux_id":"th","mainflux_key":"k","mainflux_channels":null})", Outcome::TypeError,
            "mainflux_channels");
        // The path names the list element itself when that has the wrong type, and the key inside
        // it when only the key is missing, as in the next row.
        addRefused("bootstrap channel a text", "Bootstrap",
            R"({"mainflux_id":"th","mainflux_key":"k","mainflux_channels":["c1"]})", Outcome::TypeError,
            "mainflux_channels[0]");
        addRefused("bootstrap channel without name", "Bootstrap",
            R"({"mainflux_id":"th","mainflux_key":"k","mainflux_channels":[{"id":"c1"}]})",
            Outcome::TypeError, "mainflux_channels[0].name");

        addDecoded("login written back byte for byte", "UserLogin", kLogin, kLogin);
        // No coercion: 0 is not taken for false. The replacement is exact because "false" occurs
        // once in kLogin.
        addRefused("login flag 0 instead of false", "UserLogin", QByteArray(kLogin).replace("false", "0"),
            Outcome::TypeError, "require_change_password");
        // The quotes are part of the search text, so the value turns from a text into the number
        // 1.
        addRefused("login user id an integer", "UserLogin", QByteArray(kLogin).replace("\"u1\"", "1"),
            Outcome::TypeError, "user_id");

        addDecoded("profile written back byte for byte", "MqttClientInfo", kProfile, kProfile);
        addRefused("profile port a text", "MqttClientInfo", QByteArray(kProfile).replace("1883", "\"1883\""),
            Outcome::TypeError, "Port");
        addRefused("profile without State", "MqttClientInfo", without(kProfile, "State"), Outcome::TypeError,
            "State");

        // Value may be an integer or a real, but not a text; these three rows cover each case.
        addDecoded(
            "cloud medium value an integer", "MediaPlayList", QByteArray(cloudMedia(1)).replace("1.5", "1"));
        addDecoded("cloud medium value a real", "MediaPlayList", cloudMedia(1));
        addRefused("cloud medium value a text", "MediaPlayList",
            QByteArray(cloudMedia(1)).replace("1.5", "\"1\""), Outcome::TypeError, "Value");
        // The expected path is the bare key because the medium is decoded on its own; inside a
        // playlist the same kind of error reads "Medias[0].CS". The temporary holding the row name
        // lives until addRefused returns.
        for (const char* dropped : { "Name", "URL", "Seq" })
            addRefused(QByteArray("cloud medium without ").append(dropped).constData(), "MediaPlayList",
                without(cloudMedia(1), dropped), Outcome::TypeError, dropped);
        // The value is a text, as it should be, but not a readable time, so this is a FormatError
        // and not a TypeError.
        addRefused("playlist created time does not parse", "Playlist",
            playlistBody("").replace("2024-05-01T10:20:30+07:00", "2024/05/01"), Outcome::FormatError,
            "CreatedAt");
        addRefused("playlist medium without CS", "Playlist", playlistBody(without(cloudMedia(1), "CS")),
            Outcome::TypeError, "Medias[0].CS");
        addRefused("playlist private 0", "Playlist", playlistBody("").replace("false", "0"),
            Outcome::TypeError, "Private");

        // The item's created time already has the form that toJson writes, UTC with three decimals
        // and a Z, so the text can match byte for byte.
        addDecoded("media page written back byte for byte", "MediaResponse",
            R"({"total":25,"offset":10,"items":[)" + kItem + "]}",
            R"({"total":25,"offset":10,"items":[)" + kItem + "]}");
        // A null offset is read as 0 and written as 0; total and items have no such fallback, as
        // the next two rows show.
        addDecoded("media page without offset", "MediaResponse", R"({"total":0,"offset":null,"items":[]})",
            R"({"total":0,"offset":0,"items":[]})");
        addRefused(
            "media page without total", "MediaResponse", R"({"items":[]})", Outcome::TypeError, "total");
        addRefused(
            "media page without items", "MediaResponse", R"({"total":1})", Outcome::TypeError, "items");
        addRefused("media item created does not parse", "MediaResponse",
            R"({"total":1,"items":[)" + QByteArray(kItem).replace("2024-05-06T07:08:09.000Z", "06-05-2024")
                + "]}",
            Outcome::FormatError, "items[0].created");
        addRefused("media item without created_by", "MediaResponse",
            R"({"total":1,"items":[)" + without(kItem, "created_by") + "]}", Outcome::TypeError,
            "items[0].created_by");
        // A whole number with a decimal point is still a real, so 100.0 is refused for size,
        // unlike the medium's Value above. "100" occurs only in the size of kItem.
        addRefused("media item size a real", "MediaResponse",
            R"({"total":1,"items":[)" + QByteArray(kItem).replace("100", "100.0") + "]}", Outcome::TypeError,
            "items[0].size");
    }

    void records()
    {
        // The keys must match the record names used in records_data, or the row fails before
        // decoding. MediaPlayList needs its own lambda because its toJson takes an index, which
        // roundTripOf does not pass.
        checkRecordRow({ { "Bootstrap", roundTripOf<Bootstrap>() }, { "UserLogin", roundTripOf<UserLogin>() },
            { "MqttClientInfo", roundTripOf<MqttClientInfo>() },
            { "MediaPlayList",
                [](const OrderedJson& j) { return jsonText(MediaPlayList::fromJson(j).toJson(0)); } },
            { "Playlist", roundTripOf<playlist::Playlist>() },
            { "MediaResponse", roundTripOf<MediaResponse>() } });
    }

    void playlistWritesDeviceItemsFromZeroEachTime()
    {
        // Reads three cloud media with ids 41 to 43. Their own Seq is 0 in each, so the indexes 0,
        // 1 and 2 expected below can only come from the position in the list.
        const playlist::Playlist list = playlist::Playlist::fromJson(
            decodeJsonObject(playlistBody(cloudMedia(41) + "," + cloudMedia(42) + "," + cloudMedia(43))));
        const QString prefix = GlobalVariable::apiMediaUrl();
        QString medias;
        // Builds the device form: the second medium, for example, has id 42, index 1 and a URL of
        // prefix plus "42". Name, Value and Seq are not written.
        for (int i = 0; i < 3; ++i) {
            const QString id = QString::number(41 + i);
            medias += (i ? QStringLiteral(",") : QString()) + QStringLiteral(R"({"id":)") + id
                + QStringLiteral(R"(,"index":)") + QString::number(i)
                + QStringLiteral(R"(,"type":1,"size":100,"cs":7,"duration":30,"url":")") + prefix + id
                + QStringLiteral(R"("})");
        }
        // CreatedAt was read as 10:20:30+07:00 and is written as the same moment in UTC,
        // 03:20:30.000Z.
        const QString expected
            = QStringLiteral(R"({"ID":9,"Name":"Sáng","Description":"d","Onwer":"o","Level":1,"Duration":90,)"
                             R"("CreatedAt":"2024-05-01T03:20:30.000Z","Private":false,"State":1,"Medias":[)")
            + medias + QStringLiteral("]}");
        QCOMPARE(jsonText(list.toJson()), expected);
        QCOMPARE(jsonText(list.toJson()), expected); // the index starts again at 0
        // Written back, the media are device items: it cannot be read as a cloud playlist again.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, playlist::Playlist::fromJson(list.toJson()));
    }

    void mediaItemCreatedIsAMoment()
    {
        // The trailing Z makes the moment UTC; the local hour below depends on the zone set in
        // initTestCase.
        const MediaFileInfo item = MediaFileInfo::fromJson(decodeJsonObject(kItem));
        QVERIFY(item.created.isUtc());
        QCOMPARE(item.created.toLocal().hour(), 14); // 07:08 UTC at UTC+7
    }
};

QTEST_GUILESS_MAIN(TestCloudRecords)
#include "test_cloud_records.moc"
