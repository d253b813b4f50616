/*
 * Checks how the v3 device records read and write JSON: which keys are required, what absent or
 * null ones turn into, and which kinds of value are refused and under what path. records_data()
 * builds rows of type name, input and outcome, and records() plays each through the round trip
 * registered for that name. Identity bodies come from a shared fragment of required keys, while
 * other records use literals or edited copies. A separate test calls the identity record directly
 * to see that a time keeps or lacks its UTC mark.
 */
#include "entity/v3/device_ioct.h"
#include "entity/v3/v3_about.h"
#include "entity/v3/v3_class_d.h"
#include "entity/v3/v3_gsm.h"
#include "entity/v3/v3_info.h"
#include "entity/v3/v3_player.h"
#include "entity/v3/v3_setting.h"
#include "entity/v3/v3_status.h"
#include "record_table.h"

namespace {

// Seven keys without the surrounding braces, so that optional keys can be appended before the
// object is closed.
const QByteArray kRequiredInfo
    = R"("tarnId":"T1","vCode":"123456","version":"3.1","time":"2024-05-01T10:20:30",)"
      R"("lanIp":"192.168.11.102","lanSubnet":"255.255.255.0","lanGateway":"192.168.11.1")";

QByteArray info(const QByteArray& rest)
{
    return "{" + kRequiredInfo + rest + "}";
}

} // namespace

class TestV3Records : public QObject {
    Q_OBJECT
private slots:
    // The sample time carries no zone, so the zone is settled before any row reads it.
    void initTestCase() { useFixedTimeZone(); }

    void records_data()
    {
        addRecordColumns();
        // Only the time changes on the way through: 10:20:30 comes back as 10:20:30.000, since
        // milliseconds are written even when the input has none.
        addDecoded("full identity written back byte for byte", "V3Info",
            info(R"(,"bootstrapServer":"bs.example","mqttSecurity":1,"mqttServer":"mq","mqttPort":1883,)"
                 R"("thingId":"th","thingKey":"k","channels":["c1","c2"])"),
            "{" + QByteArray(kRequiredInfo).replace("10:20:30", "10:20:30.000")
                + R"(,"bootstrapServer":"bs.example","mqttSecurity":1,"mqttServer":"mq","mqttPort":1883,)"
                  R"("thingId":"th","thingKey":"k","channels":["c1","c2"]})");
        // Seven required keys and the port go in, and the six other optional ones are written with
        // their defaults: "" for texts, 0 for mqttSecurity and [] for channels.
        addDecoded("identity with required keys and port writes all fourteen", "V3Info",
            info(R"(,"mqttPort":1883)"),
            R"({"tarnId":"T1","vCode":"123456","version":"3.1","time":"2024-05-01T10:20:30.000",)"
            R"("lanIp":"192.168.11.102","lanSubnet":"255.255.255.0","lanGateway":"192.168.11.1",)"
            R"("bootstrapServer":"","mqttSecurity":0,"mqttServer":"","mqttPort":1883,"thingId":"",)"
            R"("thingKey":"","channels":[]})");
        addDecoded("absent port reads 0", "V3Info", info(""),
            R"({"tarnId":"T1","vCode":"123456","version":"3.1","time":"2024-05-01T10:20:30.000",)"
            R"("lanIp":"192.168.11.102","lanSubnet":"255.255.255.0","lanGateway":"192.168.11.1",)"
            R"("bootstrapServer":"","mqttSecurity":0,"mqttServer":"","mqttPort":0,"thingId":"",)"
            R"("thingKey":"","channels":[]})");
        // Null is accepted in place of the list, whereas the number in the next row is refused.
        addDecoded("channels null is empty", "V3Info", info(R"(,"channels":null)"));
        addRefused("channels a number", "V3Info", info(R"(,"channels":5)"), Outcome::TypeError, "channels");
        addRefused("channel element a number", "V3Info", info(R"(,"channels":["c1",2])"), Outcome::TypeError,
            "channels[1]");
        // version and the keys after it are missing too, so the expected path also requires that
        // vCode is reported ahead of them.
        addRefused(
            "vCode a number", "V3Info", R"({"tarnId":"T1","vCode":123456})", Outcome::TypeError, "vCode");
        // The time here is a bare date, and the row still expects lanGateway to be the key
        // reported.
        addRefused("lanGateway absent", "V3Info",
            R"({"tarnId":"T1","vCode":"1","version":"3","time":"2024-05-01",)"
            R"("lanIp":"a","lanSubnet":"b"})",
            Outcome::TypeError, "lanGateway");
        // 1883.0 is a whole number in value but a real in JSON, and the record goes by the kind
        // written, without rounding or converting.
        addRefused("port a real", "V3Info", info(R"(,"mqttPort":1883.0)"), Outcome::TypeError, "mqttPort");
        addRefused("time not a date-time", "V3Info",
            QByteArray(info("")).replace("2024-05-01T10:20:30", "hôm nay"), Outcome::FormatError, "time");
        // The search text includes the quotes, so the time becomes a bare number. That is a wrong
        // kind, a TypeError, while the unparsable text in the row above is a FormatError.
        addRefused("time a number", "V3Info",
            QByteArray(info("")).replace(R"("2024-05-01T10:20:30")", "1714533630"), Outcome::TypeError,
            "time");

        // Differs from the v2 status, where a missing spkerr is refused.
        addDecoded("status without spkerr reads 0", "V3Status", R"({"uptime":"1h","sd":"ok"})",
            R"({"uptime":"1h","sd":"ok","log":"","mobile":"","server":"","fm":"","spkerr":0,"streamBack":""})");
        addRefused("status spkerr a real", "V3Status", R"({"spkerr":1.0})", Outcome::TypeError, "spkerr");
        addRefused("status text a number", "V3Status", R"({"sd":1})", Outcome::TypeError, "sd");

        // The block itself is required but may be empty: its fifteen keys and wanInfo fall back to
        // "--". Unlike the v2 block it has no ip, and gsm_imei comes after gsm_revision.
        addDecoded("about with empty system block", "V3About", R"({"systemInfo":{}})",
            R"({"systemInfo":{"id":"--","vcode":"--","fvers":"--","os_version":"--","os_builddate":"--",)"
            R"("hw_version":"--","sd_cid":"--","fm":"--","classd_version":"--","classd_chipset":"--",)"
            R"("gsm_model":"--","gsm_revision":"--","gsm_imei":"--","gsm_imsi":"--","gsm_phone":"--"},)"
            R"("wanInfo":"--"})");
        addRefused(
            "about without system block", "V3About", R"({"wanInfo":"x"})", Outcome::TypeError, "systemInfo");
        addRefused("about system block a text", "V3About", R"({"systemInfo":"x"})", Outcome::TypeError,
            "systemInfo");
        addRefused("about system key a number", "V3About", R"({"systemInfo":{"fvers":3}})",
            Outcome::TypeError, "systemInfo.fvers");

        // Null and absent end alike: imei is null and revision is left out, and both are written
        // as "--".
        addDecoded("gsm null and absent read --", "V3Gsm",
            R"({"imei":null,"model":"EC25","gsm":"ok","data":"on"})",
            R"({"imei":"--","model":"EC25","revision":"--","imsi":"--","phone":"--","gsm":"ok","data":"on"})");
        addRefused("gsm imei a number", "V3Gsm", R"({"imei":12345})", Outcome::TypeError, "imei");

        // volume stays last because the rows below find it by 50} with the closing brace; moved
        // elsewhere, their replacements would no longer match.
        const QByteArray settings
            = R"({"txtype":0,"sim":1,"mobileMode":4,"classd":1,"ioct":-1,"fmVolume":10,)"
              R"("fmMode":0,"fmRssiThr":20,"activate":1,"volume":50})";
        addDecoded("settings written back byte for byte", "V3Setting", settings, settings);
        addRefused("settings volume 50.0", "V3Setting", QByteArray(settings).replace("50}", "50.0}"),
            Outcome::TypeError, "volume");
        addRefused("settings volume as digits", "V3Setting", QByteArray(settings).replace("50}", "\"50\"}"),
            Outcome::TypeError, "volume");
        // The comma goes with the key, otherwise the body would not be valid JSON and the row
        // would test something else.
        addRefused("settings volume absent", "V3Setting", QByteArray(settings).replace(R"(,"volume":50)", ""),
            Outcome::TypeError, "volume");

        // No key is required here, unlike the v2 class-D record, which refuses a body without info
        // or cfgSpk4Offset.
        addDecoded("class-D of nothing", "V3ClassD", "{}",
            R"({"monitorCh":0,"faultsz":"","szd":"","mute":"","threshold":0,"spk1":"","spk2":"","spk3":"",)"
            R"("spk4":"","cfgMonitorCh":0,"cfgSzdLeft":0,"cfgSzdRight":0,"cfgMuteLeft":0,"cfgMuteRight":0,)"
            R"("cfgThreshold":0,"cfgSpk1Offset":0,"cfgSpk2Offset":0,"cfgSpk3Offset":0,"cfgSpk4Offset":0})");
        addRefused(
            "class-D threshold a text", "V3ClassD", R"({"threshold":"5"})", Outcome::TypeError, "threshold");

        // The digit 7 may occur only in mid, because the rows below turn mid into a text by
        // replacing each 7 in the body.
        const QByteArray player = R"({"playlist":[{"mid":7,"cycle":1,"file":"a.mp3","t_now":3,"t_end":60}],)"
                                  R"("audio":"on","fm":"off","silence":"no"})";
        addDecoded("player written back byte for byte", "V3Player", player, player);
        addRefused(
            "player without playlist", "V3Player", R"({"audio":"on"})", Outcome::TypeError, "playlist");
        // The two player records differ in two ways: this one reads a missing playlist as [] where
        // V3Player refuses it, and it takes mid as a text where V3Player takes a number.
        addDecoded("string player without playlist", "V3PlayerString", R"({"audio":"on"})",
            R"({"playlist":[],"audio":"on","fm":"","silence":""})");
        addRefused("player item mid a text", "V3Player", QByteArray(player).replace("7", "\"7\""),
            Outcome::TypeError, "playlist[0].mid");
        addDecoded("string player item mid a text", "V3PlayerString",
            QByteArray(player).replace("7", "\"7\""), QByteArray(player).replace("7", "\"7\""));
        // The unedited body, which V3Player accepts, is refused here for its numeric mid.
        addRefused("string player item mid a number", "V3PlayerString", player, Outcome::TypeError,
            "playlist[0].mid");
        addRefused("player item without t_end", "V3Player",
            R"({"playlist":[{"mid":1,"cycle":1,"file":"","t_now":0}]})", Outcome::TypeError,
            "playlist[0].t_end");
        // A null item is refused, not skipped or filled with defaults.
        addRefused(
            "player item null", "V3Player", R"({"playlist":[null]})", Outcome::TypeError, "playlist[0]");

        // The schedules mix an object with a nested list, a null, a text and a number, to show
        // that elements pass through unread and in order.
        const QByteArray io = R"({"devices":[{"addr":32,"name":"Relay 1","enable":1,"value":0}],)"
                              R"("schedules":[{"x":[1,2.5,null]},null,"t",3]})";
        addDecoded("io schedules of any shape written back unchanged", "DeviceIoct", io, io);
        addRefused(
            "io without schedules", "DeviceIoct", R"({"devices":[]})", Outcome::TypeError, "schedules");
        // Free shape applies to the elements only; schedules itself must be a list.
        addRefused("io schedules an object", "DeviceIoct", R"({"devices":[],"schedules":{}})",
            Outcome::TypeError, "schedules");
        // true is not taken as 1, although value is a 0 or 1 switch in the sample above.
        addRefused("io port value a boolean", "DeviceIoct",
            R"({"devices":[{"addr":1,"name":"n","enable":1,"value":true}],"schedules":[]})",
            Outcome::TypeError, "devices[0].value");
    }

    void records()
    {
        // Keys must match the type names in the rows. Both player records are listed, since the
        // same body can pass one and fail the other.
        checkRecordRow({ { "V3Info", roundTripOf<V3Info>() }, { "V3Status", roundTripOf<V3Status>() },
            { "V3About", roundTripOf<V3About>() }, { "V3Gsm", roundTripOf<V3Gsm>() },
            { "V3Setting", roundTripOf<V3Setting>() }, { "V3ClassD", roundTripOf<V3ClassD>() },
            { "V3Player", roundTripOf<V3Player>() }, { "V3PlayerString", roundTripOf<V3PlayerString>() },
            { "DeviceIoct", roundTripOf<DeviceIoct>() } });
    }

    // Stands outside the table because it also looks at the decoded time itself, not just at the
    // text written back.
    void timeKeepsItsZone()
    {
        // info() returns a fresh array, so replace() leaves the shared fragment alone. The added Z
        // must come back after the milliseconds: 10:20:30Z becomes 10:20:30.000Z.
        const V3Info utc = V3Info::fromJson(decodeJsonObject(info("").replace("10:20:30", "10:20:30Z")));
        QCOMPARE(QString::fromStdString(utc.toJson()["time"].get<std::string>()),
            QStringLiteral("2024-05-01T10:20:30.000Z"));
        // Without a zone in the input the text gains no Z, and the held value must not count as
        // UTC either.
        const V3Info local = V3Info::fromJson(decodeJsonObject(info("")));
        QCOMPARE(QString::fromStdString(local.toJson()["time"].get<std::string>()),
            QStringLiteral("2024-05-01T10:20:30.000"));
        QVERIFY(!local.time.isUtc());
    }
};

// The GUI-less main runs the tests without a display; the moc include follows because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestV3Records)
#include "test_v3_records.moc"
