/*
 * Feeds JSON bodies through the v2 device records and checks either the text written back or the
 * error kind and key path of a refusal. The rows are data: records_data() names a record type, an
 * input and an outcome, and records() runs once per row, picking the round trip by that type name.
 * Two complete bodies serve as both input and expected output, and the refusal rows are cut or
 * edited from copies of them.
 */
#include "entity/v2/device_about.h"
#include "entity/v2/device_class_d.h"
#include "entity/v2/device_info.h"
#include "entity/v2/device_player.h"
#include "entity/v2/device_status.h"
#include "record_table.h"

namespace {

// Also the expected output of its own row, so key order, the absence of spaces and the three
// millisecond digits before Z must stay exactly as the record writes them.
const QByteArray kInfo
    = R"({"tarnId":"V2-1","vCode":123456,"version":"2.4","time":"2024-05-01T10:20:30.250Z",)"
      R"("lanIp":"192.168.11.102","lanSubnet":"255.255.255.0","lanGateway":"192.168.11.1",)"
      R"("mqttSecurity":0,"mqttServer":"mq","mqttPort":1883,"mqttTopic":"h2/d/V2-1","txtype":0,)"
      R"("sim":0,"mobileMode":4,"classd":1,"iot":2,"activate":1,"volume":50,"fmVolume":10,)"
      R"("fmMode":0,"fmRssiThr":20})";

const QByteArray kClassD
    = R"({"info":"TAS","monitorCh":0,"faultsz":"","szd":"","mute":"","threshold":5,)"
      R"("spk1":"a","spk2":"b","spk3":"c","spk4":"d","cfgMonitorCh":1,"cfgSzdLeft":0,)"
      R"("cfgSzdRight":0,"cfgMuteLeft":0,"cfgMuteRight":0,"cfgThreshold":5,"cfgSpk1Offset":20,)"
      R"("cfgSpk2Offset":20,"cfgSpk3Offset":20,"cfgSpk4Offset":20})";

// The body without one of its keys.
QByteArray without(const QByteArray& body, const std::string& key)
{
    // Works on a decoded copy, so the shared constant stays whole. The other keys keep their
    // order, which leaves the missing key as the only difference.
    OrderedJson json = decodeJsonObject(body);
    json.erase(key);
    return encodeJson(json);
}

} // namespace

class TestV2Records : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first row, so the date-time rows do not depend on the zone
    // of the machine.
    void initTestCase() { useFixedTimeZone(); }

    void records_data()
    {
        addRecordColumns();
        addDecoded("identity written back byte for byte", "DeviceInfo", kInfo, kInfo);
        // replace() edits in place, hence the copy. 123456 occurs once in the body, so only vCode
        // turns into a text.
        addRefused("identity vCode a text", "DeviceInfo", QByteArray(kInfo).replace("123456", "\"123456\""),
            Outcome::TypeError, "vCode");
        // The value is still a text, so the kind is right and the refusal is a FormatError rather
        // than a TypeError.
        addRefused("identity time does not parse", "DeviceInfo",
            QByteArray(kInfo).replace("2024-05-01T10:20:30.250Z", "01/05/2024"), Outcome::FormatError,
            "time");
        // Needs a name: items() refers to the object it is called on, and a temporary would be
        // gone before the loop body runs.
        const OrderedJson info = decodeJsonObject(kInfo);
        // One row per key of kInfo, 21 now, so a key added to the constant must be a required one
        // or its row fails.
        for (const auto& [key, value] : info.items()) {
            const QByteArray name = "identity without " + QByteArray::fromStdString(key);
            addRefused(name.constData(), "DeviceInfo", without(kInfo, key), Outcome::TypeError, key.c_str());
        }

        // The seven other keys are there, if empty, so spkerr alone can cause the refusal.
        addRefused("status without spkerr", "DeviceStatus",
            R"({"uptime":"","sd":"","log":"","mobile":"","server":"","fm":"","streamBack":""})",
            Outcome::TypeError, "spkerr");

        // Absent system keys and an absent wanInfo read "--"; fmInfo has no such fallback, as the
        // next row shows.
        addDecoded("about without wanInfo, empty system block", "DeviceAbout",
            R"({"systemInfo":{},"fmInfo":"RDA"})",
            R"({"systemInfo":{"id":"--","vcode":"--","fvers":"--","os_version":"--","os_builddate":"--",)"
            R"("hw_version":"--","sd_cid":"--","fm":"--","classd_version":"--","classd_chipset":"--",)"
            R"("gsm_imei":"--","gsm_model":"--","gsm_revision":"--","gsm_imsi":"--","gsm_phone":"--",)"
            R"("ip":"--"},"wanInfo":"--","fmInfo":"RDA"})");
        addRefused("about without fmInfo", "DeviceAbout", R"({"systemInfo":{},"wanInfo":"w"})",
            Outcome::TypeError, "fmInfo");
        addRefused("about ip a number", "DeviceAbout", R"({"systemInfo":{"ip":1},"fmInfo":""})",
            Outcome::TypeError, "systemInfo.ip");

        addDecoded("class-D written back byte for byte", "DeviceClassD", kClassD, kClassD);
        addRefused(
            "class-D without info", "DeviceClassD", without(kClassD, "info"), Outcome::TypeError, "info");
        addRefused("class-D without cfgSpk4Offset", "DeviceClassD", without(kClassD, "cfgSpk4Offset"),
            Outcome::TypeError, "cfgSpk4Offset");

        addDecoded("player of nothing", "DevicePlayer", "{}",
            R"({"playing":null,"selected":[],"detail":null,"playlist":[]})");
        // Null survives as an element of selected or of an inner list, but a null in place of an
        // inner list becomes []: [[1,null],null] is written as [[1,null],[]].
        addDecoded("player null entries", "DevicePlayer",
            R"({"playing":"1,2","selected":[3,null],"detail":null,"playlist":[[1,null],null]})",
            R"({"playing":"1,2","selected":[3,null],"detail":null,"playlist":[[1,null],[]]})");
        addRefused("player selected a text element", "DevicePlayer", R"({"selected":["3"]})",
            Outcome::TypeError, "selected[0]");
        addRefused("player playlist entry a number", "DevicePlayer", R"({"playlist":[1]})",
            Outcome::TypeError, "playlist[0]");
        // Paths count from 0 at both levels: in [[1],[2.5]] the real is element 0 of list 1.
        addRefused("player playlist element a real", "DevicePlayer", R"({"playlist":[[1],[2.5]]})",
            Outcome::TypeError, "playlist[1][0]");
        addRefused(
            "player playing a number", "DevicePlayer", R"({"playing":5})", Outcome::TypeError, "playing");
    }

    void records()
    {
        // A type name used in a row must have its entry here, spelled the same, as the text is the
        // only link between the two.
        checkRecordRow({ { "DeviceInfo", roundTripOf<DeviceInfo>() },
            { "DeviceStatus", roundTripOf<DeviceStatus>() }, { "DeviceAbout", roundTripOf<DeviceAbout>() },
            { "DeviceClassD", roundTripOf<DeviceClassD>() },
            { "DevicePlayer", roundTripOf<DevicePlayer>() } });
    }
};

QTEST_GUILESS_MAIN(TestV2Records)
#include "test_v2_records.moc"
