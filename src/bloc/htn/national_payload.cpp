/*
 * Composes the national commands as ordered JSON trees and turns them into text with its own
 * writer. A public function picks the code and the fixed texts, a show or delete helper builds the
 * outer object, addBulletin() fills in the members common to the shows, and command() serializes
 * the result. Members appear in the order they are assigned, so moving an assignment changes the
 * text that is sent. In a show the same send time goes into both the payload and the Command.
 */
#include "bloc/htn/national_payload.h"

#include "platform/log_mask.h"
#include "utils/util.h"

#include <chrono>
#include <utility>

namespace national_payload {

namespace {

// Walks the tree recursively and puts a blank after each comma and colon, which a compact dump
// would not: {"a": 1, "b": ["x", "y"]}. Empty objects and arrays come out as {} and [].
void write(QString& out, const OrderedJson& value)
{
    if (value.is_object()) {
        out += QLatin1Char('{');
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            // exchange() returns the old value and leaves false behind, so the separator is
            // skipped before the first member only.
            if (!std::exchange(first, false))
                out += QStringLiteral(", ");
            // Keys pass through the same jsonText() as the plain values, so both are quoted alike.
            out += jsonText(OrderedJson(it.key()));
            out += QStringLiteral(": ");
            write(out, it.value());
        }
        out += QLatin1Char('}');
    } else if (value.is_array()) {
        out += QLatin1Char('[');
        bool first = true;
        for (const OrderedJson& item : value) {
            if (!std::exchange(first, false))
                out += QStringLiteral(", ");
            write(out, item);
        }
        out += QLatin1Char(']');
    } else {
        out += jsonText(value);
    }
}

QString duration(qint64 seconds)
{
    return util::formatDurationToTimeString(std::chrono::seconds(seconds));
}

// Leaves loggedPayload unset; showThreeZone() is the one that fills it in afterwards.
Command command(int code, qint64 sendTime, const OrderedJson& payload)
{
    return { code, sendTime, text(payload) };
}

// The receiving area of every Obel bulletin and delete; the area id begins with a blank.
OrderedJson obelArea(bool withCluster)
{
    OrderedJson area = OrderedJson::object();
    area["DichID"] = " H29.00.00.100";
    area["TenDich"] = "Demo QLF";
    // Shows carry this member, though empty; deletes leave it out altogether.
    if (withCluster)
        area["CumLoaID"] = "";
    return area;
}

// The members every national bulletin carries after its id, in this order.
struct Bulletin {
    // The plain pointers in this struct are borrowed. Here they point to string literals, which
    // outlive any bulletin.
    const char* kind;
    const char* title;
    QString duration;
    QString content;
    const char* area; // the creating area, also the news source
    const char* areaName;
    // Must stay alive until addBulletin() has copied it; threeZone() keeps its author object for
    // the whole loop.
    const OrderedJson* author = nullptr; // none: no "TacGia"
};

// Appends to `o`, so the caller must have set the members that come before these, the bulletin id
// last. The title and the area each fill two members.
void addBulletin(OrderedJson& o, const Bulletin& b, qint64 sendTime)
{
    o["LoaiBanTin"] = b.kind;
    o["MucDoUuTien"] = "1";
    o["TieuDe"] = b.title;
    o["LoaiLinhVuc"] = "1";
    o["NoiDungTomTat"] = b.title;
    o["ThoiGianSanXuat"] = sendTime;
    o["ThoiLuong"] = b.duration;
    // Set between the duration and the content to keep its place in the order; without an author
    // the member is absent, not null.
    if (b.author)
        o["TacGia"] = *b.author;
    o["NoiDung"] = b.content;
    o["DiaBanTao"] = b.area;
    o["TenDiaBanTao"] = b.areaName;
    o["NguonTin"] = b.area;
}

constexpr const char* kObelSource = "H299.00.00.000";

// `content` depends on the kind of show: showAudio() passes the file URL, showFm() the frequency
// as text.
OrderedJson obelShow(
    const char* id, const char* kind, const char* title, QString duration, QString content, qint64 sendTime)
{
    OrderedJson o = OrderedJson::object();
    o["NguonID"] = kObelSource;
    o["TenNguon"] = "Drem Vol";
    o["DanhSachDiaBanNhan"] = OrderedJson::array({ obelArea(true) });
    o["BanTinID"] = id;
    addBulletin(
        o, { kind, title, std::move(duration), std::move(content), kObelSource, "DremVol" }, sendTime);
    return o;
}

// `scheduleId` repeats the bulletin id that obelShow() was given, "test-audio" or "test-fm".
OrderedJson obelDelete(const char* scheduleId)
{
    OrderedJson o = OrderedJson::object();
    o["NguonID"] = kObelSource;
    o["TenNguon"] = "dovrel";
    o["LichPhatID"] = scheduleId;
    o["TenLichPhat"] = "Test Audio"; // the FM delete names the audio schedule too
    o["DanhSachDiaBanNhan"] = OrderedJson::array({ obelArea(false) });
    return o;
}

constexpr const char* kSarnSource = "H24.00.00.000";

// The zone comes first, and the id has another member name than in an Obel show, so neither can
// move into addBulletin().
OrderedJson sarnItem(const QString& zone, const QString& id, const Bulletin& bulletin, qint64 sendTime)
{
    OrderedJson o = OrderedJson::object();
    o["VungPhat"] = zone;
    o["BanTinCongCongID"] = id;
    addBulletin(o, bulletin, sendTime);
    return o;
}

// `partition` is "0" for the single full-screen item and "1" for the three-zone list.
OrderedJson sarnShow(const char* partition, OrderedJson items)
{
    OrderedJson o = OrderedJson::object();
    o["NguonID"] = kSarnSource;
    o["TenNguon"] = kSarnSource;
    o["PhanVungManHinh"] = partition;
    o["DanhSachBanTin"] = std::move(items);
    return o;
}

} // namespace

QString text(const OrderedJson& value)
{
    QString out;
    write(out, value);
    return out;
}

Command showAudio(const QString& fileUrl, qint64 durationSeconds, qint64 sendTime)
{
    return command(16, sendTime,
        obelShow("test-audio", "3", "Test Audio", duration(durationSeconds), fileUrl, sendTime));
}

Command showFm(double megahertz, qint64 sendTime)
{
    // The duration is fixed at five minutes, since an FM show has no file to take a length from.
    return command(16, sendTime,
        obelShow("test-fm", "2", "Test FM", QStringLiteral("00:05:00"),
            QString::number(util::fmKilohertz(megahertz)), sendTime));
}

Command deleteShowAudio(qint64 sendTime)
{
    return command(22, sendTime, obelDelete("test-audio"));
}

Command deleteShowFm(qint64 sendTime)
{
    return command(22, sendTime, obelDelete("test-fm"));
}

Command showOneZone(const QString& fileUrl, qint64 durationSeconds, qint64 sendTime)
{
    // No author is given, so the item has no "TacGia", unlike those of the three-zone show.
    const Bulletin bulletin { "2", "KC toan man hinh", duration(durationSeconds), fileUrl, kSarnSource,
        kSarnSource };
    return command(16, sendTime,
        sarnShow("0",
            OrderedJson::array(
                { sarnItem(QStringLiteral("0"), QStringLiteral("OneZone"), bulletin, sendTime) })));
}

namespace {

OrderedJson threeZone(const SarnSample& sample, qint64 sendTime)
{
    OrderedJson author = OrderedJson::object();
    author["TenDayDu"] = sample.authorFullName;
    author["ButDanh"] = sample.authorPenName;
    author["Email"] = sample.authorEmail;
    OrderedJson items = OrderedJson::array();
    // Zones 3, 1, 2 in that order; the image goes to zone 1.
    for (const auto& [zone, url] : { std::pair { 3, &sample.firstVideoUrl },
             std::pair { 1, &sample.imageUrl }, std::pair { 2, &sample.secondVideoUrl } }) {
        // The three items differ only in zone, id and URL. The loop pairs hold pointers into
        // `sample`, so no URL is copied until here.
        const Bulletin bulletin { "4", "Test khan cap", QStringLiteral("00:00:29"), *url, kSarnSource,
            kSarnSource, &author };
        // The id follows the zone number, so the list holds "Zone3", "Zone1" and "Zone2" in that
        // order.
        items.push_back(
            sarnItem(QString::number(zone), QStringLiteral("Zone%1").arg(zone), bulletin, sendTime));
    }
    return sarnShow("1", std::move(items));
}

} // namespace

Command showThreeZone(const SarnSample& sample, qint64 sendTime)
{
    // The payload is built twice, from the real sample for sending and from a masked copy for the
    // log. Both use the same send time, so the logged text keeps the members and order of the sent
    // one.
    Command show = command(16, sendTime, threeZone(sample, sendTime));
    // Masking works on a copy, because the sent payload needs the full URLs and `sample` belongs
    // to the caller.
    SarnSample masked = sample;
    for (QString* url : { &masked.firstVideoUrl, &masked.imageUrl, &masked.secondVideoUrl })
        *url = log_mask::maskedUrl(*url, true);
    show.loggedPayload = text(threeZone(masked, sendTime));
    return show;
}

Command deleteAll(qint64 sendTime)
{
    OrderedJson o = OrderedJson::object();
    o["NguonID"] = kObelSource; // the Sarn delete names another source than the Sarn shows
    o["TenNguon"] = kSarnSource;
    o["LichPhatID"] = "Zone1";
    o["TenLichPhat"] = "KC toan man hinh";
    // As with the Obel deletes, the send time travels only in the Command, not in the payload.
    return command(23, sendTime, o);
}

} // namespace national_payload
