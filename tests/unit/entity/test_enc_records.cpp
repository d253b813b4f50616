/*
 * Decodes device record bodies and writes them back through one table-driven test. Each row names
 * a record type and a body, with either the text expected back or the outcome and key path of the
 * refusal. records() maps that type name to a round trip for the type, so a new type needs both
 * rows and a map entry. Most refused bodies are a good body with one member removed or changed,
 * which ties the reported path to that single change. How wanInfo reads as text is tested apart
 * from the table.
 */
#include "entity/enc/device_about_enc.h"
#include "entity/enc/device_gsm_enc.h"
#include "entity/enc/device_info_enc.h"
#include "entity/enc/device_player_enc.h"
#include "entity/enc/device_status_enc.h"
#include "entity/enc/enc_v3_info.h"
#include "record_table.h"

namespace {

// Serves as input and as expected output, so its member order and lack of blanks must match what
// toJson and the encoder write. Here vCode is a text and streamingPort a number; kLegacy has the
// two the other way round.
const QByteArray kEncV3
    = R"({"tarnId":"E3","vCode":"654321","version":"3.0","time":"2024-05-01T10:20:30.000",)"
      R"("lanIp":"192.168.11.103","lanSubnet":"255.255.255.0","lanGateway":"192.168.11.1",)"
      R"("bootstrapServer":"bs","mqttSecurity":0,"mqttServer":"mq","mqttPort":1883,)"
      R"("thingId":"th","thingKey":"k","channels":["c1"],"streamingServer":"st",)"
      R"("streamingPort":8000,"mountPoint":"/live","audioSource":1,"monitoring":0})";

const QByteArray kLegacy
    = R"({"tarnId":"ENC-1","vCode":111,"version":"1.2","time":"2024-05-01T10:20:30.000123",)"
      R"("lanIp":"192.168.11.104","lanSubnet":"255.255.255.0","lanGateway":"192.168.11.1",)"
      R"("mqttSecurity":0,"mqttServer":"mq","mqttPort":1883,"mqttTopic":"t",)"
      R"("streamingServer":"st","streamingPort":"8000","mountPoint":"/live","audioSource":"1",)"
      R"("mobileMode":0,"mobileApn":"v-internet","genericCycle":120,"statusCycle":60,)"
      R"("volume":50,"fmVolume":10,"fmMode":0,"fmRssiThr":20,"simMode":0})";

// Decodes, drops the member and encodes again; the ordered JSON keeps the other members in place.
// Erasing a key that is not there changes nothing, so a misspelt key leaves the body valid and its
// refusal row fails.
QByteArray without(const QByteArray& body, const std::string& key)
{
    OrderedJson json = decodeJsonObject(body);
    json.erase(key);
    return encodeJson(json);
}

} // namespace

class TestEncRecords : public QObject {
    Q_OBJECT
private slots:
    // The times in the bodies carry no zone and are read as local, so the process zone is fixed
    // before the first row.
    void initTestCase() { useFixedTimeZone(); }

    void records_data()
    {
        addRecordColumns();
        addDecoded("encoder v3 identity written back byte for byte", "EncV3Info", kEncV3, kEncV3);
        addRefused("encoder v3 without monitoring", "EncV3Info", without(kEncV3, "monitoring"),
            Outcome::TypeError, "monitoring");
        addRefused("encoder v3 without channels", "EncV3Info", without(kEncV3, "channels"),
            Outcome::TypeError, "channels");
        addRefused("encoder v3 without audioSource", "EncV3Info", without(kEncV3, "audioSource"),
            Outcome::TypeError, "audioSource");
        // replace() edits in place and changes every match, hence the copy of the shared constant.
        // The digits 8000 occur once in it, so only streamingPort turns into a text.
        addRefused("encoder v3 port a text", "EncV3Info", QByteArray(kEncV3).replace("8000", "\"8000\""),
            Outcome::TypeError, "streamingPort");

        addDecoded("legacy identity written back byte for byte", "DeviceInfoEnc", kLegacy, kLegacy);
        addRefused("legacy port an integer", "DeviceInfoEnc", QByteArray(kLegacy).replace("\"8000\"", "8000"),
            Outcome::TypeError, "streamingPort");
        // 111 matches only the vCode value: the addresses hold 11.1, with a dot in between.
        addRefused("legacy vCode a text", "DeviceInfoEnc", QByteArray(kLegacy).replace("111", "\"111\""),
            Outcome::TypeError, "vCode");
        addRefused("legacy without simMode", "DeviceInfoEnc", without(kLegacy, "simMode"), Outcome::TypeError,
            "simMode");
        // The value is still a text, so its kind is right and the failure is one of format, not of
        // type.
        addRefused("legacy time does not parse", "DeviceInfoEnc",
            QByteArray(kLegacy).replace("2024-05-01T10:20:30.000123", "2024-05-01T10:20:30.x"),
            Outcome::FormatError, "time");

        // wanInfo may be a JSON value of another kind than text, and is written back in the kind
        // it came in.
        addDecoded("legacy about wanInfo a number", "DeviceAboutEnc", R"({"systemInfo":"a\nb","wanInfo":5})",
            R"({"systemInfo":"a\nb","wanInfo":5})");
        // The expected text differs from the input: an absent wanInfo becomes "--" and is then
        // written out.
        addDecoded("legacy about without wanInfo", "DeviceAboutEnc", R"({"systemInfo":""})",
            R"({"systemInfo":"","wanInfo":"--"})");
        addRefused("legacy about systemInfo an object", "DeviceAboutEnc", R"({"systemInfo":{}})",
            Outcome::TypeError, "systemInfo");

        const QByteArray gsm = R"({"imei":"1","model":"m","revision":"r","gsm":"g","data":"d","imsi":"452"})";
        addDecoded("legacy gsm written back byte for byte", "DeviceGsmEnc", gsm, gsm);
        addRefused(
            "legacy gsm without imsi", "DeviceGsmEnc", without(gsm, "imsi"), Outcome::TypeError, "imsi");

        addRefused("legacy status without loaded", "DeviceStatusEnc",
            R"({"uptime":"","sd":"","log":"","mobile":"","server":"","fm":""})", Outcome::TypeError,
            "loaded");

        const QByteArray player = R"({"playing":"p","selected":[1],"detail":"d","playlist":[[1,2],[]]})";
        addDecoded("legacy player written back byte for byte", "DevicePlayerEnc", player, player);
        // "[]" occurs once, as the second playlist entry, so the path is playlist[1], counted from
        // 0.
        addRefused("legacy player null entry", "DevicePlayerEnc", QByteArray(player).replace("[]", "null"),
            Outcome::TypeError, "playlist[1]");
        // selected is [1] and does not match, so only the first playlist entry changes; its second
        // element gives playlist[0][1].
        addRefused("legacy player null element", "DevicePlayerEnc",
            QByteArray(player).replace("[1,2]", "[1,null]"), Outcome::TypeError, "playlist[0][1]");
        addRefused("legacy player without detail", "DevicePlayerEnc", without(player, "detail"),
            Outcome::TypeError, "detail");
    }

    void records()
    {
        // The names must equal the type names used in the rows above.
        checkRecordRow(
            { { "EncV3Info", roundTripOf<EncV3Info>() }, { "DeviceInfoEnc", roundTripOf<DeviceInfoEnc>() },
                { "DeviceStatusEnc", roundTripOf<DeviceStatusEnc>() },
                { "DeviceAboutEnc", roundTripOf<DeviceAboutEnc>() },
                { "DeviceGsmEnc", roundTripOf<DeviceGsmEnc>() },
                { "DevicePlayerEnc", roundTripOf<DevicePlayerEnc>() } });
    }

    void wanInfoShowsAsText()
    {
        const auto shown
            = [](const char* body) { return DeviceAboutEnc::fromJson(decodeJsonObject(body)).wanInfoText(); };
        // A number shows as its JSON text, a text without its quotes, an object as compact JSON
        // and null as the fallback "--".
        QCOMPARE(shown(R"({"systemInfo":"","wanInfo":5})"), QStringLiteral("5"));
        QCOMPARE(shown(R"({"systemInfo":"","wanInfo":"10.0.0.2"})"), QStringLiteral("10.0.0.2"));
        QCOMPARE(shown(R"({"systemInfo":"","wanInfo":{"ip":"10.0.0.2","up":true}})"),
            QStringLiteral(R"({"ip":"10.0.0.2","up":true})"));
        QCOMPARE(shown(R"({"systemInfo":"","wanInfo":null})"), QStringLiteral("--"));
        // Pages build one from two texts.
        const DeviceAboutEnc made { QStringLiteral("sys"), QStringLiteral("wan") };
        QCOMPARE(made.wanInfoText(), QStringLiteral("wan"));
    }
};

// Needs no GUI. The .moc include below is required because the Q_OBJECT class is declared in a
// .cpp.
QTEST_GUILESS_MAIN(TestEncRecords)
#include "test_enc_records.moc"
