/*
 * Plays a device's web interface from three tables: JSON bodies by path, accepted form paths, and
 * replies scripted by a test. Route handlers look these up when a request arrives, so a changed
 * table shows in the next answer. A script wins over the device's own answer, and removing it
 * brings that answer back. The constructor loads one set of records; useV2Samples and
 * useEncSamples lay another device's over it and leave the paths they do not name as they were.
 */
#include "fakes/fake_v3_device.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace {

// The paths whose POST the device accepts with 200 and an empty body.
const QList<QByteArray> kForms
    = { "/settings.htm", "/index.htm", "/admin.htm", "/classd.htm", "/media.htm", "/api/bullentin" };

} // namespace

FakeV3Device::FakeV3Device(QObject* parent)
    : QObject(parent)
{
    m_resources = {
        { "/index.json", sampleInfo() },
        { "/status.json", sampleStatus() },
        { "/about.json", sampleAbout() },
        { "/gsm.json", sampleGsm() },
        { "/settings.json", sampleSettings() },
        { "/classd.json", sampleClassD() },
        { "/player.json", samplePlayer() },
        { "/io.json", sampleIo() },
        { "/api/health", QByteArrayLiteral("{\"status\":\"ok\"}") },
    };
    for (auto it = m_resources.cbegin(); it != m_resources.cend(); ++it)
        answer("GET", it.key());
    // This path has no stored body: ioSwitch computes its answer per request, so the loop above
    // does not cover it.
    answer("GET", "/io-ct.json");
    m_forms = kForms;
    for (const QByteArray& form : kForms)
        answer("POST", form);
}

void FakeV3Device::useV2Samples(const QString& mqttServer, qint64 mqttPort)
{
    setResource("/index.json", sampleV2Info(mqttServer, mqttPort));
    setResource("/about.json", sampleV2About());
    setResource("/classd.json", sampleV2ClassD());
    setResource("/player.json", sampleV2Player());
    // The route alone is not enough: without "/" in m_forms its POST would fall through to the
    // 404.
    m_forms << "/";
    answer("POST", "/");
}

void FakeV3Device::useEncSamples(const QString& mqttServer, qint64 mqttPort)
{
    setResource("/index.json", sampleEncInfo(mqttServer, mqttPort));
    setResource("/status.json", sampleEncStatus());
    setResource("/about.json", sampleEncAbout());
    setResource("/gsm.json", sampleEncGsm());
    setResource("/player.json", sampleEncPlayer());
    // Settings, class-D and io records keep their earlier bodies. The status applies to all the
    // form paths at once, but a scripted form reply keeps its own.
    setFormStatus(302);
}

bool FakeV3Device::listen(const QHostAddress& address)
{
    return m_server.listen(address);
}

void FakeV3Device::setResource(const QByteArray& path, const QByteArray& json)
{
    // Must be read before the insert, after which the path is always present and a new one would
    // never get its route.
    const bool known = m_resources.contains(path);
    m_resources.insert(path, json);
    if (!known)
        answer("GET", path);
}

void FakeV3Device::script(const QByteArray& method, const QByteArray& path, FakeHttpReply reply)
{
    // Looks at scripts only, so a path the constructor already serves gets a second handler. Both
    // read the same tables, so either gives the same answer.
    const bool known = m_scripts.contains({ method, path });
    m_scripts.insert({ method, path }, reply);
    if (!known)
        answer(method, path);
}

void FakeV3Device::unscript(const QByteArray& method, const QByteArray& path)
{
    // The route stays. The path goes back to its table entry, or to 404 if it was known only
    // through the script.
    m_scripts.remove({ method, path });
}

void FakeV3Device::answer(const QByteArray& method, const QByteArray& path)
{
    // Method and path are captured by value because the handler runs long after this call's
    // references have ended.
    m_server.route(method, path, [this, method, path](const FakeHttpRequest& request) {
        // Comes first so that a script can replace any answer, the io switch included. With a 500
        // scripted for POST "/settings.htm" the form answers 500; after unscript() it answers
        // m_formStatus again.
        const auto scripted = m_scripts.constFind({ method, path });
        if (scripted != m_scripts.cend())
            return *scripted;
        if (method == "GET" && path == "/io-ct.json")
            return ioSwitch(request);
        if (method == "GET" && m_resources.contains(path))
            return FakeHttpReply::json(200, m_resources.value(path));
        if (method == "POST" && m_forms.contains(path))
            return FakeHttpReply::text(m_formStatus, QByteArray());
        // Reached, for example, by a POST to "/index.json" after its script was removed: the body
        // stored there serves GET only.
        return FakeHttpReply::text(404, QByteArrayLiteral("not found"));
    });
}

// Sets the port's value in the device's own io record and answers {"addr", "value"}.
FakeHttpReply FakeV3Device::ioSwitch(const FakeHttpRequest& request)
{
    const QUrlQuery query(QString::fromLatin1(request.query));
    bool okAddr = false;
    bool okCmd = false;
    const qint64 addr = query.queryItemValue(QStringLiteral("addr")).toLongLong(&okAddr);
    const qint64 cmd = query.queryItemValue(QStringLiteral("cmd")).toLongLong(&okCmd);
    // A missing parameter reads as an empty string, which fails the conversion just as a
    // non-number does, so both end here with the io record unchanged.
    if (!okAddr || !okCmd)
        return FakeHttpReply::text(400, QByteArrayLiteral("bad query"));
    // Works on the stored body, so a test that replaces "/io.json" must give valid JSON here or
    // the parse throws. The ordered type keeps the keys in their order when the record is written
    // back.
    nlohmann::ordered_json io = nlohmann::ordered_json::parse(m_resources.value("/io.json").toStdString());
    // By reference, so that the assignment reaches the record. With the sample ports, addr=1&cmd=1
    // turns IO1 from 0 to 1, and the next GET of "/io.json" shows it. An unknown address changes
    // no port but is still answered with 200, and cmd is stored without a range check.
    for (auto& port : io["devices"])
        if (port["addr"] == addr)
            port["value"] = cmd;
    m_resources.insert("/io.json", QByteArray::fromStdString(io.dump()));
    // A list of pairs that each start with a string becomes a JSON object, here
    // {"addr":1,"value":1} for the example above.
    nlohmann::ordered_json reply = { { "addr", addr }, { "value", cmd } };
    return FakeHttpReply::json(200, QByteArray::fromStdString(reply.dump()));
}

QList<FakeHttpRequest> FakeV3Device::requestsTo(const QByteArray& path) const
{
    QList<FakeHttpRequest> found;
    for (const FakeHttpRequest& request : m_server.requests())
        if (request.path == path)
            found << request;
    return found;
}

bool FakeV3Device::waitForPath(const QByteArray& path, int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Counts from the start of the record, not from this call: with one request already there,
    // waiting for the next takes a count of 2. The count is tested before the clock, so one
    // already reached succeeds even with a timeout of 0.
    while (requestsTo(path).size() < count) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Runs this thread's events for about 10 ms between checks; a plain sleep would hold up
        // any socket living on this thread.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QByteArray FakeV3Device::sampleInfo()
{
    return QByteArrayLiteral(
        R"({"tarnId":"V3TEST0001","vCode":"123456","version":"3.2.1","time":"2026-12-15T08:00:00.000Z",)"
        R"("lanIp":"127.0.0.2","lanSubnet":"255.255.255.0","lanGateway":"127.0.0.1",)"
        R"("bootstrapServer":"https://iot.invalid","mqttSecurity":1,"mqttServer":"mqtt.invalid",)"
        R"("mqttPort":6668,"thingId":"thing-1","thingKey":"key-1","channels":["chan-1","chan-2"]})");
}

QByteArray FakeV3Device::sampleEncV3Info()
{
    // Existing keys change in place and new ones go to the end, so the rest follows sampleInfo. No
    // constructor or use function installs this record; a test does so with setResource.
    nlohmann::ordered_json info = nlohmann::ordered_json::parse(sampleInfo().toStdString());
    info["tarnId"] = "ENC30001";
    info["version"] = "enc-1.4.2";
    info["streamingServer"] = "stream.invalid";
    info["streamingPort"] = 8000;
    info["mountPoint"] = "enc30001";
    info["audioSource"] = 1;
    info["monitoring"] = 1;
    return QByteArray::fromStdString(info.dump());
}

QByteArray FakeV3Device::sampleStatus()
{
    return QByteArrayLiteral(R"({"uptime":"1h","sd":"total=7800MB free=7000MB","log":"","mobile":"4G",)"
                             R"("server":"connected","fm":"106.0","spkerr":0,"streamBack":"off"})");
}

QByteArray FakeV3Device::sampleAbout()
{
    // Repeats values held elsewhere: id, vcode and fvers match sampleInfo, and the gsm_ fields
    // match sampleGsm. Change them together to keep one consistent device.
    return QByteArrayLiteral(
        R"({"systemInfo":{"id":"V3TEST0001","vcode":"123456","fvers":"3.2.1","os_version":"5.4",)"
        R"("os_builddate":"2026-01-01","hw_version":"HW3","sd_cid":"cid-1","fm":"SI4735",)"
        R"("classd_version":"1.0","classd_chipset":"TAS","gsm_model":"EC25","gsm_revision":"R1",)"
        R"("gsm_imei":"861234","gsm_imsi":"452040000000001","gsm_phone":""},"wanInfo":"4G"})");
}

QByteArray FakeV3Device::sampleGsm()
{
    return QByteArrayLiteral(R"({"imei":"861234","model":"EC25","revision":"R1","imsi":"452040000000001",)"
                             R"("phone":"","gsm":"-71dBm","data":"LTE"})");
}

QByteArray FakeV3Device::sampleSettings()
{
    return QByteArrayLiteral(R"({"txtype":0,"sim":1,"mobileMode":4,"classd":1,"ioct":1,"fmVolume":50,)"
                             R"("fmMode":0,"fmRssiThr":10,"activate":1,"volume":50})");
}

QByteArray FakeV3Device::sampleClassD()
{
    return QByteArrayLiteral(
        R"({"monitorCh":0,"faultsz":"","szd":"","mute":"","threshold":5,"spk1":"ok","spk2":"ok",)"
        R"("spk3":"ok","spk4":"ok","cfgMonitorCh":0,"cfgSzdLeft":0,"cfgSzdRight":0,)"
        R"("cfgMuteLeft":0,"cfgMuteRight":0,"cfgThreshold":5,"cfgSpk1Offset":20,)"
        R"("cfgSpk2Offset":20,"cfgSpk3Offset":20,"cfgSpk4Offset":20})");
}

QByteArray FakeV3Device::samplePlayer()
{
    return QByteArrayLiteral(
        R"({"playlist":[{"mid":33333,"cycle":1,"file":"test.mp3","t_now":5,"t_end":29}],)"
        R"("audio":"playing","fm":"off","silence":"no"})");
}

QByteArray FakeV3Device::samplePlayerString()
{
    // Same as samplePlayer except that mid is a text instead of the number 33333.
    return QByteArrayLiteral(
        R"({"playlist":[{"mid":"test-audio","cycle":1,"file":"test.mp3","t_now":5,"t_end":29}],)"
        R"("audio":"playing","fm":"off","silence":"no"})");
}

QByteArray FakeV3Device::sampleIo()
{
    // ioSwitch relies on the "devices", "addr" and "value" keys, with the addresses as numbers.
    return QByteArrayLiteral(R"({"devices":[{"addr":1,"name":"IO1","enable":1,"value":0},)"
                             R"({"addr":2,"name":"IO2","enable":1,"value":1}],"schedules":[]})");
}

QByteArray FakeV3Device::sampleV2Info(const QString& mqttServer, qint64 mqttPort)
{
    // vCode is a number here but a text in sampleInfo. The empty mqttServer and the zero mqttPort
    // hold the keys' places in the order until the arguments overwrite them.
    nlohmann::ordered_json info = nlohmann::ordered_json::parse(
        R"({"tarnId":"20240001","vCode":654321,"version":"2.4.0","time":"2026-12-15T08:00:00.000Z",)"
        R"("lanIp":"127.0.0.2","lanSubnet":"255.255.255.0","lanGateway":"127.0.0.1","mqttSecurity":0,)"
        R"("mqttServer":"","mqttPort":0,"mqttTopic":"h2/d/20240001","txtype":1,"sim":1,"mobileMode":4,)"
        R"("classd":1,"iot":1,"activate":1,"volume":70,"fmVolume":60,"fmMode":0,"fmRssiThr":10})");
    // Set as a JSON value rather than pasted into the text, so quotes or backslashes in the name
    // are escaped by dump().
    info["mqttServer"] = mqttServer.toStdString();
    info["mqttPort"] = mqttPort;
    return QByteArray::fromStdString(info.dump());
}

QByteArray FakeV3Device::sampleV2About()
{
    return QByteArrayLiteral(
        R"({"systemInfo":{"id":"20240001","vcode":"654321","fvers":"2.4.0","os_version":"4.9",)"
        R"("os_builddate":"2025-01-01","hw_version":"HW2","sd_cid":"cid-2","fm":"SI4735",)"
        R"("classd_version":"2.0","classd_chipset":"TAS","gsm_imei":"869999","gsm_model":"EC21",)"
        R"("gsm_revision":"R2","gsm_imsi":"452040000000002","gsm_phone":"","ip":"127.0.0.2"},)"
        R"("wanInfo":"10.1.2.3","fmInfo":"FM ok"})");
}

QByteArray FakeV3Device::sampleV2ClassD()
{
    // Live and configured values differ here, threshold 7 against cfgThreshold 5 and monitorCh 0
    // against cfgMonitorCh 1, so code that mixes up a pair gives a visibly wrong result. In
    // sampleClassD these pairs are equal.
    return QByteArrayLiteral(
        R"({"info":"amp ok","monitorCh":0,"faultsz":"","szd":"","mute":"","threshold":7,"spk1":"ok",)"
        R"("spk2":"ok","spk3":"open","spk4":"ok","cfgMonitorCh":1,"cfgSzdLeft":0,"cfgSzdRight":0,)"
        R"("cfgMuteLeft":0,"cfgMuteRight":0,"cfgThreshold":5,"cfgSpk1Offset":20,)"
        R"("cfgSpk2Offset":20,"cfgSpk3Offset":20,"cfgSpk4Offset":20})");
}

QByteArray FakeV3Device::sampleV2Player()
{
    // Playlist entries are arrays such as [22222,1], where samplePlayer has objects with named
    // keys.
    return QByteArrayLiteral(R"({"playing":"ID=(22222,prio=1,len=30","selected":[1],"detail":null,)"
                             R"("playlist":[[22222,1]]})");
}

QByteArray FakeV3Device::sampleEncInfo(const QString& mqttServer, qint64 mqttPort)
{
    // streamingPort and audioSource are texts here, while sampleEncV3Info has them as numbers, and
    // mountPoint contains a space.
    nlohmann::ordered_json info = nlohmann::ordered_json::parse(
        R"({"tarnId":"1234","vCode":246810,"version":"1.4.2","time":"2026-12-15T08:00:00.000Z",)"
        R"("lanIp":"127.0.0.2","lanSubnet":"255.255.255.0","lanGateway":"127.0.0.1","mqttSecurity":0,)"
        R"("mqttServer":"","mqttPort":0,"mqttTopic":"h2/d/1234","streamingServer":"stream.invalid",)"
        R"("streamingPort":"8000","mountPoint":"enc 1","audioSource":"1","mobileMode":4,)"
        R"("mobileApn":"v-internet","genericCycle":120,"statusCycle":60,"volume":70,"fmVolume":60,)"
        R"("fmMode":1,"fmRssiThr":10,"simMode":1})");
    info["mqttServer"] = mqttServer.toStdString();
    info["mqttPort"] = mqttPort;
    return QByteArray::fromStdString(info.dump());
}

QByteArray FakeV3Device::sampleEncStatus()
{
    return QByteArrayLiteral(R"({"uptime":"3h","sd":"total=7800MB free=6000MB","log":"ok","mobile":"4G",)"
                             R"("server":"streaming","loaded":"yes","fm":"98.5"})");
}

QByteArray FakeV3Device::sampleEncAbout()
{
    // systemInfo is a single text here, not an object. In the raw literal the \n stays a JSON
    // escape and becomes a line break only when parsed; a real line break inside the string would
    // be invalid JSON.
    return QByteArrayLiteral(R"({"systemInfo":"fw 1.4.2\nhw ENC1","wanInfo":"10.9.8.7"})");
}

QByteArray FakeV3Device::sampleEncGsm()
{
    return QByteArrayLiteral(R"({"imei":"867777","model":"EC200","revision":"R3","gsm":"-65dBm",)"
                             R"("data":"LTE","imsi":"452040000000009"})");
}

QByteArray FakeV3Device::sampleEncPlayer()
{
    // detail is an empty text, where sampleV2Player has null.
    return QByteArrayLiteral(R"({"playing":"FM 98.5 - 11111","selected":[1],"detail":"",)"
                             R"("playlist":[[11111,1]]})");
}
