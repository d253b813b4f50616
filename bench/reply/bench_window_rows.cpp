// Long texts from outside against the real window (offscreen, 1280 x 800): the longest gap of a
// 5 ms timer on the window thread while the window shows one. Rows: a toast of 1, 8 and 32 MiB;
// each device page reading a record whose one field is that long (the body that size), until
// the page shows the value's start; the same pages' error toast for a status read answered 500
// with a body that long (v2); the media library dialog with two names of half that each; the SSH
// dialog's output box given that much command output; the home print dialog importing workbooks of
// 250, 10,000 and 100,000 rows (ids of 12 characters, and of 40) and one whose one cell is 32 MiB,
// from "chọn file" until every row is listed. A floor row per page: the same read with
// the record padded to that size by a member no page shows, so what the bloc costs (the HTTP
// layer taking the body in, the decode) stands beside what the widgets add. The fake device and
// the administration server serve from a thread of their own.
//
// The io strip rows: the v3 and v2 pages reading an "/io.json" of 100 and 1,000 ports and of
// 32 MiB (about 600,000 ports; run when 32 is among the sizes, beside a floor row: the sample's two
// ports padded to 32 MiB), until the strip reaches its last port, then a switch of the last port
// answered, until its switch shows the new state, then that switch pressed back by an assistive
// tool (the strip's scroll bar moved to its end and the last switch's press action, both through
// the accessibility interface), until it shows the state it had.
//
// Run: QT_QPA_PLATFORM=offscreen TARN_FONTS_DIR=... bench_window_rows [rounds [MiB,... [row]]] 2>/dev/null
//      (rounds 1, sizes 1,8,32; `row` keeps the rows whose name contains it)

#include "entity/app_setting.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_media_library.h"
#include "fakes/fake_v3_device.h"
#include "fakes/gui_find.h"
#include "fakes/json_payloads.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "fakes/xlsx_parts.h"
#include "gap_watch.h"
#include "page/device_page/device_page_skeleton.h"
#include "page/enc/tarn_enc.h"
#include "page/home/component/d_media.h"
#include "page/home/component/dialog_print.h"
#include "page/home/home_page.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "page/v2/tarn_v2_page.h"
#include "page/v3_family/v3_family_page_body.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "spin_until.h"
#include "utils/device_ssh.h"
#include "widgets/dialog_overlay.h"
#include "widgets/media_library_browser.h"
#include "widgets/router.h"
#include "widgets/toast.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::spinUntil;
using Json = nlohmann::ordered_json;

constexpr qsizetype kMiB = 1 << 20;
constexpr double kGapTargetMs = 100;
constexpr int kLongWaitMs = 900000; // a 32 MiB value took minutes to show before it was bounded
constexpr int kAfterMs = 100; // watched on after the text shows: its layout, paint and polls
const QString kMarker = QStringLiteral("LONG-");

// `unit` over and over to exactly `bytes`, after the marker.
QByteArray longText(qsizetype bytes, const QByteArray& unit)
{
    QByteArray text = kMarker.toLatin1();
    text += unit.repeated(int((bytes - text.size()) / unit.size()));
    return text + QByteArray(bytes - text.size(), 'x');
}

// Whether a visible label shows a long text starting near `marker`.
bool showsLong(const QWidget* root)
{
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (text.size() > 1024 && label->isVisible() && QStringView(text).first(256).contains(kMarker))
            return true;
    }
    return false;
}

bool showsContaining(const QWidget* root, const QString& value)
{
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible() && label->text().size() < 1024 && label->text().contains(value))
            return true;
    return false;
}

// The fake device and administration server, on the peer thread.
struct Peers {
    bench::PeerThread thread;
    FakeV3Device* device = nullptr;
    FakeHttpServer* admin = nullptr;
    FakeMediaLibrary* library = nullptr;
    QString deviceUrl;
    QString adminUrl;

    Peers()
    {
        thread.run([this] {
            admin = new FakeHttpServer;
            if (!admin->listen())
                qFatal("no port for the administration server");
            admin->route("POST", "/admin/login", FakeHttpReply::json(200, R"({"token":"tok-1"})"));
            admin->route("POST", "/admin/devices", FakeHttpReply::json(201, R"({"id":1})"));
            library = new FakeMediaLibrary(*admin);
            adminUrl = admin->baseUrl();
        });
    }
    ~Peers()
    {
        thread.run([this] {
            delete device;
            delete library;
            delete admin;
        });
    }
    // A new device answering with the samples `use` leaves.
    void newDevice(const std::function<void(FakeV3Device&)>& use)
    {
        thread.run([this, &use] {
            delete device;
            device = new FakeV3Device;
            if (!device->listen())
                qFatal("no port for the fake device");
            if (use)
                use(*device);
            deviceUrl = device->baseUrl();
        });
    }
    QByteArray resource(const QByteArray& path)
    {
        QByteArray out;
        thread.run([&] { out = device->resource(path); });
        return out;
    }
    void setResource(const QByteArray& path, const QByteArray& body)
    {
        thread.run([&] { device->setResource(path, body); });
    }
    void script(const QByteArray& path, const FakeHttpReply& reply)
    {
        thread.run([&] { device->script("GET", path, reply); });
    }
    void unscript(const QByteArray& path)
    {
        thread.run([&] { device->unscript("GET", path); });
    }
    int requestsTo(const QByteArray& path)
    {
        int count = 0;
        thread.run([&] { count = int(device->requestsTo(path).size()); });
        return count;
    }
};

enum class Page { V3, V2, Enc, EncV3, Brask, Obel, Sarn };

struct PageFacts {
    const char* name;
    const char* tile;
    std::function<void(FakeV3Device&)> samples;
    QByteArray readyPath; // a resource of the first reads and the value it shows
    const char* readyPointer;
};

const PageFacts& facts(Page page)
{
    static const std::vector<PageFacts> all {
        { "v3", "v3", {}, "/index.json", "/version" },
        { "v2", "v2", [](FakeV3Device& d) { d.useV2Samples(); }, "/index.json", "/version" },
        { "legacy enc", "enc", [](FakeV3Device& d) { d.useEncSamples(); }, "/index.json", "/version" },
        { "enc v3", "enc-v3",
            [](FakeV3Device& d) { d.setResource("/index.json", FakeV3Device::sampleEncV3Info()); },
            "/index.json", "/version" },
        { "Brask", "htn\nbrask", {}, "/index.json", "/version" },
        { "Obel", "htn\nquilla",
            [](FakeV3Device& d) { d.setResource("/player.json", FakeV3Device::samplePlayerString()); },
            "/index.json", "/version" },
        { "Sarn", "htn\nsarn",
            [](FakeV3Device& d) { d.setResource("/player.json", FakeV3Device::samplePlayerString()); },
            "/index.json", "/version" },
    };
    return all[size_t(page)];
}

// Starts the read of `path` through the page's bloc, as its refresh and polls do.
template <class Bloc> void readWith(Bloc& bloc, const QByteArray& path)
{
    if (path == "/index.json")
        bloc.getDeviceInfo();
    else if (path == "/status.json")
        bloc.getDeviceStatus();
    else if (path == "/about.json")
        bloc.getDeviceAbout();
    else if (path == "/player.json")
        bloc.getPlayer();
    else if constexpr (requires { bloc.getDeviceClassD(); }) {
        if (path == "/classd.json")
            bloc.getDeviceClassD();
    }
}

void read(QWidget* top, const QByteArray& path)
{
    // A page comes wrapped in its bloc's provider.
    QWidget* page = qobject_cast<DevicePageSkeleton*>(top) ? top : top->findChild<DevicePageSkeleton*>();
    if (auto* family = qobject_cast<V3FamilyPageBody*>(page))
        readWith(*family->blocCore(), path);
    else if (auto* v2 = qobject_cast<TarnV2Page*>(page))
        readWith(*v2->bloc(), path);
    else if (auto* enc = qobject_cast<TarnENC*>(page))
        readWith(*enc->bloc(), path);
    else
        qFatal("no device page on top");
}

QString valueAt(const QByteArray& record, const char* pointer)
{
    const Json value = Json::parse(record.toStdString())[Json::json_pointer(pointer)];
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// `record` with the member at `pointer` replaced by the marker and filler, the whole `bytes` long.
QByteArray withLongMember(const QByteArray& record, const char* pointer, qsizetype bytes)
{
    Json json = Json::parse(record.toStdString());
    json[Json::json_pointer(pointer)] = "";
    const qsizetype rest = qsizetype(json.dump().size());
    json[Json::json_pointer(pointer)] = longText(bytes - rest, "y").toStdString();
    return QByteArray::fromStdString(json.dump());
}

// --- the io strip rows ---------------------------------------------------------------------

struct PortList {
    QString name; // the row's name for it
    QByteArray body; // the "/io.json" reply
    qint64 lastAddr = 0;
    QString lastName;
    qint64 lastValue = 0;
};

// `count` ports, or as many as fill `bytes` when count is 0, each at 0 or 1 in turn.
PortList portList(int count, qsizetype bytes = 0)
{
    PortList list;
    list.body = QByteArrayLiteral("{\"devices\":[");
    const QByteArray end = QByteArrayLiteral("],\"schedules\":[]}");
    for (qint64 addr = 1;; ++addr) {
        const QByteArray port = QByteArrayLiteral("{\"addr\":") + QByteArray::number(addr)
            + QByteArrayLiteral(",\"name\":\"IO") + QByteArray::number(addr)
            + QByteArrayLiteral("\",\"enable\":1,\"value\":") + QByteArray::number(addr % 2) + '}';
        const bool full = count > 0 ? addr > count : list.body.size() + port.size() + 1 + end.size() > bytes;
        if (full)
            break;
        if (addr > 1)
            list.body += ',';
        list.body += port;
        list.lastAddr = addr;
        list.lastName = QStringLiteral("IO%1").arg(addr);
        list.lastValue = addr % 2;
    }
    list.body += end;
    list.name = count > 0 ? QStringLiteral("%L1 ports").arg(count)
                          : QStringLiteral("%1 MiB of ports (%L2)").arg(bytes / kMiB).arg(list.lastAddr);
    return list;
}

QAbstractScrollArea* ioStripOf(QWidget* top)
{
    return top->findChild<QAbstractScrollArea*>(QStringLiteral("ioStrip"));
}

// Whether the strip reaches the port named `name`: an item of that text laid out in the strip's
// view, or a label of that text among the strip's widgets.
bool stripReaches(QWidget* top, const QString& name)
{
    QAbstractScrollArea* strip = ioStripOf(top);
    if (!strip || !strip->isVisible())
        return false;
    if (auto* view = qobject_cast<QAbstractItemView*>(strip)) {
        const QAbstractItemModel* model = view->model();
        for (int row = model->rowCount() - 1; row >= 0 && row >= model->rowCount() - 2; --row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data().toString() == name)
                return view->visualRect(index).isValid();
        }
        return false;
    }
    for (const QLabel* label : strip->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == name)
            return true;
    return false;
}

// As a screen reader reaches the last port: the strip's scroll bar to its end through its value
// interface, then the press action of the last item on screen, a switch reading `shows`.
void pressLastSwitchAsAssistiveTool(QWidget* top, const QString& shows)
{
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(ioStripOf(top));
    QAccessibleInterface* bar = strip ? strip->child(strip->childCount() - 1) : nullptr;
    QAccessibleValueInterface* value = bar ? bar->valueInterface() : nullptr;
    if (!value)
        qFatal("the io strip shows assistive tools no scroll bar");
    value->setCurrentValue(value->maximumValue());
    QAccessibleInterface* last = strip->child(strip->childCount() - 2);
    if (!last || last->role() != QAccessible::Button || last->text(QAccessible::Name) != shows)
        qFatal("the io strip's last item is not its last switch");
    last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// What the strip's last switch shows.
QString lastSwitchText(QWidget* top)
{
    QAbstractScrollArea* strip = ioStripOf(top);
    if (!strip)
        return {};
    if (auto* view = qobject_cast<QAbstractItemView*>(strip)) {
        const int rows = view->model()->rowCount();
        return rows > 0 ? view->model()->index(rows - 1, 0).data().toString() : QString();
    }
    const QList<QAbstractButton*> buttons = strip->findChildren<QAbstractButton*>();
    for (auto it = buttons.crbegin(); it != buttons.crend(); ++it)
        if ((*it)->isVisible())
            return (*it)->text();
    return {};
}

void printPortsRow(const QString& row, std::vector<double> gaps)
{
    std::sort(gaps.begin(), gaps.end());
    std::printf("  %-60s %9.1f ms (%9.1f)%s\n", qPrintable(row), gaps[gaps.size() / 2], gaps.back(),
        gaps.back() < kGapTargetMs ? "" : "  over 100 ms");
    std::fflush(stdout);
}

// --- end of the io strip rows' helpers -------------------------------------------------------

void printRow(const QString& row, qsizetype mib, std::vector<double> gaps)
{
    std::sort(gaps.begin(), gaps.end());
    std::printf("  %-52s %2lld MiB %9.1f ms (%9.1f)%s\n", qPrintable(row), static_cast<long long>(mib),
        gaps[gaps.size() / 2], gaps.back(), gaps.back() < kGapTargetMs ? "" : "  over 100 ms");
    std::fflush(stdout);
}

class Bench {
public:
    Bench(int rounds, QList<int> sizes, QString filter)
        : m_rounds(rounds)
        , m_sizes(std::move(sizes))
        , m_filter(std::move(filter))
    {
        m_deployment.set(QStringLiteral("servers/admin_base_url"), m_peers.adminUrl);
        m_deployment.set(QStringLiteral("http/timeout_ms"), QStringLiteral("600000"));
        startup::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        startup::Result started = startup::start();
        if (!started.app)
            qFatal("start-up stopped: %s", qPrintable(started.error));
        m_app = std::move(started.app);
        m_app->resize(MyApp::defaultSize);
        m_app->show();
        spinUntil([] { return false; }, 500);
        m_home = top();
    }
    ~Bench()
    {
        m_app.reset();
        store::closeAll();
    }

    void run()
    {
        std::printf(
            "longest gap of a 5 ms timer on the window thread, %d round(s): median (max)\n", m_rounds);
        toastRows();
        struct Field {
            Page page;
            QByteArray path;
            const char* pointer;
        };
        const std::vector<Field> fields {
            { Page::V3, "/index.json", "/version" },
            { Page::V3, "/index.json", "/tarnId" },
            { Page::V3, "/about.json", "/wanInfo" },
            { Page::V3, "/status.json", "/sd" },
            { Page::V3, "/status.json", "/server" },
            { Page::V3, "/classd.json", "/spk1" },
            { Page::V3, "/player.json", "/playlist/0/file" },
            { Page::V2, "/index.json", "/version" },
            { Page::V2, "/index.json", "/mqttServer" },
            { Page::Enc, "/index.json", "/streamingServer" },
            { Page::Enc, "/about.json", "/systemInfo" },
            { Page::EncV3, "/index.json", "/mountPoint" },
            { Page::Brask, "/index.json", "/tarnId" },
            { Page::Obel, "/index.json", "/version" },
            { Page::Sarn, "/about.json", "/wanInfo" },
        };
        std::optional<Page> open;
        QSet<QByteArray> floored; // the resources of the open page read padded already
        for (const Field& field : fields) {
            const QString name
                = QStringLiteral("%1 %2 \"%3\"")
                      .arg(QString::fromLatin1(facts(field.page).name), QString::fromLatin1(field.path),
                          QString::fromLatin1(field.pointer + 1));
            if (!wanted(name) && !wanted(QStringLiteral("%1 floor").arg(facts(field.page).name)))
                continue;
            if (open != field.page) {
                openPage(field.page);
                open = field.page;
                floored.clear();
            }
            if (!floored.contains(field.path)) {
                floorRow(field.page, field.path);
                floored.insert(field.path);
            }
            if (wanted(name))
                fieldRow(name, field.path, field.pointer);
        }
        if (wanted(QStringLiteral("v2 error toast")) || wanted(QStringLiteral("v2 SSH output box"))) {
            if (open != Page::V2)
                openPage(Page::V2);
            open = Page::V2;
            errorToastRow();
            sshRows();
        }
        ioStripRows(open);
        leavePage();
        mediaLibraryRows();
        printDialogRows();
    }

private:
    bool wanted(const QString& name) const { return m_filter.isEmpty() || name.contains(m_filter); }

    QWidget* top() const { return m_app->view()->topPage(); }

    // Runs `step` (which ends in one watchUntil) each round at each size.
    void measure(const QString& row, const std::function<void(qsizetype mib)>& step)
    {
        for (const int mib : m_sizes) {
            std::vector<double> gaps;
            for (int round = 0; round < m_rounds; ++round) {
                step(mib);
                gaps.push_back(m_lastGap);
                // The window's own event loop deletes a closed dialog or toast; spinning does not.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            printRow(row, mib, gaps);
        }
    }

    // Watches from `start` until `shown` holds, and kAfterMs on.
    void watchUntil(const std::function<void()>& start, const std::function<bool()>& shown)
    {
        m_watch.start();
        start();
        if (!spinUntil(shown, kLongWaitMs))
            qFatal("not shown in time");
        spinUntil([] { return false; }, kAfterMs);
        m_lastGap = m_watch.stopMs();
    }

    void toastRows()
    {
        if (!wanted(QStringLiteral("toast of")))
            return;
        QWidget* home = top();
        measure(QStringLiteral("toast of N MiB"), [&](qsizetype mib) {
            const QString text = QString::fromLatin1(longText(mib * kMiB, "lorem ipsum dolor sit amet "));
            watchUntil([&] { Toast::show(home, text); },
                [&] {
                    const Toast* toast = Toast::current(home);
                    return toast && toast->isVisible();
                });
        });
        spinUntil([&] { return !Toast::current(home); }, 5000);
    }

    void storeSetting()
    {
        AppSetting setting = AppSetting::defaultRecord();
        setting.device_ip = m_peers.deviceUrl;
        setting.tester = QStringLiteral("bench");
        setting.setCredential(Credential::DeviceWebPassword, QStringLiteral("pw-device"));
        setting.setCredential(Credential::AdminPassword, QStringLiteral("pw-admin"));
        app_setting::save(setting);
    }

    void leavePage()
    {
        if (m_app->router()->location() == QStringLiteral("/home"))
            return;
        QPointer<QWidget> page = top();
        QAbstractButton* homeIcon = gui_find::button(page, QStringLiteral("home"));
        if (!homeIcon)
            qFatal("no home icon");
        gui_find::click(homeIcon);
        spinUntil([&] { return !page; }, 10000);
    }

    void openPage(Page page)
    {
        leavePage();
        m_peers.newDevice(facts(page).samples);
        storeSetting();
        QAbstractButton* tile = gui_find::button(top(), QString::fromUtf8(facts(page).tile));
        if (!tile)
            qFatal("no tile %s", facts(page).tile);
        gui_find::click(tile);
        const PageFacts& f = facts(page);
        const QString ready = valueAt(m_peers.resource(f.readyPath), f.readyPointer);
        if (!spinUntil([&] { return top() && top() != m_home && showsContaining(top(), ready); }, 20000))
            qFatal("%s page: the first reads did not show", f.name);
        spinUntil([] { return false; }, 1000);
    }

    // The read of `path` with the record padded by a member no panel shows: what the read costs the
    // window without a long text to show.
    void floorRow(Page page, const QByteArray& path)
    {
        const QString row = QStringLiteral("%1 floor").arg(QString::fromLatin1(facts(page).name));
        if (!wanted(row))
            return;
        const QByteArray sample = m_peers.resource(path);
        measure(row + QStringLiteral(": %1, a member not shown").arg(QString::fromLatin1(path)),
            [&](qsizetype mib) {
                m_peers.setResource(path, json_payloads::padded(sample, mib * kMiB, "z"));
                const int sent = m_peers.requestsTo(path);
                QElapsedTimer since;
                watchUntil([&] { read(top(), path); },
                    [&] {
                        // The reply is taken in and decoded within this while, at 32 MiB too.
                        if (m_peers.requestsTo(path) == sent)
                            return false;
                        if (!since.isValid())
                            since.start();
                        return since.elapsed() > 1500;
                    });
                m_peers.setResource(path, sample);
            });
    }

    void fieldRow(const QString& name, const QByteArray& path, const char* pointer)
    {
        const QByteArray sample = m_peers.resource(path);
        // A panel may show a value's lines joined: its first line comes back.
        const QString original = valueAt(sample, pointer).section(QLatin1Char('\n'), 0, 0);
        measure(name, [&](qsizetype mib) {
            m_peers.setResource(path, withLongMember(sample, pointer, mib * kMiB));
            watchUntil([&] { read(top(), path); }, [&] { return showsLong(top()); });
            m_peers.setResource(path, sample);
            read(top(), path);
            if (!spinUntil(
                    [&] { return !showsLong(top()) && showsContaining(top(), original); }, kLongWaitMs))
                qFatal("%s: the short value did not come back", qPrintable(name));
            spinUntil([] { return false; }, 300);
        });
    }

    void errorToastRow()
    {
        if (!wanted(QStringLiteral("v2 error toast")))
            return;
        measure(QStringLiteral("v2 error toast: /status.json 500"), [&](qsizetype mib) {
            m_peers.script(
                "/status.json", FakeHttpReply::text(500, longText(mib * kMiB, "busy, try later ")));
            QWidget* page = top();
            watchUntil([&] { read(page, "/status.json"); },
                [&] {
                    const Toast* toast = Toast::current(page);
                    return toast && toast->text().size() > 1024;
                });
            m_peers.unscript("/status.json");
            spinUntil([&] { return !Toast::current(page); }, 5000);
        });
    }

    void sshRows()
    {
        if (!wanted(QStringLiteral("v2 SSH output box")))
            return;
        // The session goes to a port that refuses: the dialog opens, and its box shows what the
        // bloc's command output stream gives it.
        QTcpServer refusing;
        refusing.listen(QHostAddress::LocalHost);
        const quint16 port = refusing.serverPort();
        refusing.close();
        device_ssh::testing::setTarget(QStringLiteral("127.0.0.1"), port);
        auto* page = top()->findChild<TarnV2Page*>();
        QAbstractButton* ssh = gui_find::button(page, QStringLiteral("ssh"));
        if (!ssh)
            qFatal("no ssh tool");
        ssh->click();
        QLabel* box = nullptr;
        if (!spinUntil(
                [&] { return (box = gui_find::label(m_app.get(), QStringLiteral("ssh output"))); }, 5000))
            qFatal("no output box");
        spinUntil([] { return false; }, 1000);
        measure(QStringLiteral("v2 SSH output box"), [&](qsizetype mib) {
            const QString output
                = QString::fromLatin1(longText(mib * kMiB, "drwxr-xr-x 2 root root 4096 etc\n"));
            watchUntil(
                [&] { page->bloc()->sinkSshCmdResponse(output); }, [&] { return box->text().size() > 1024; });
            page->bloc()->sinkSshCmdResponse(QStringLiteral("ok"));
            spinUntil([&] { return box->text() == QStringLiteral("ok"); }, kLongWaitMs);
        });
        DialogOverlay::closeDialogOf(box);
        spinUntil([] { return false; }, 500);
        device_ssh::testing::setTarget(QString(), 0);
    }

    // The io strip of the v3 and v2 pages: a list of ports read in, until the strip reaches the
    // last one, and the last port switched, until its switch shows the new state. Each round
    // starts from the device's two sample ports.
    void ioStripRows(std::optional<Page>& open)
    {
        std::vector<PortList> lists { portList(100), portList(1000) };
        if (m_sizes.contains(32))
            lists.push_back(portList(0, 32 * kMiB));
        for (const Page page : { Page::V3, Page::V2 }) {
            const QString prefix = QStringLiteral("%1 io strip").arg(QString::fromLatin1(facts(page).name));
            if (!wanted(prefix))
                continue;
            if (open != page) {
                openPage(page);
                open = page;
            }
            const QByteArray sample = m_peers.resource("/io.json");
            if (m_sizes.contains(32))
                ioStripFloor(prefix, sample);
            for (const PortList& list : lists) {
                std::vector<double> reads;
                std::vector<double> switches;
                std::vector<double> presses;
                for (int round = 0; round < m_rounds; ++round) {
                    m_peers.setResource("/io.json", sample);
                    readPorts(top());
                    if (!spinUntil([&] { return stripReaches(top(), QStringLiteral("IO2")); }, kLongWaitMs))
                        qFatal("%s: the sample ports did not come back", qPrintable(prefix));
                    spinUntil([] { return false; }, 300);

                    m_peers.setResource("/io.json", list.body);
                    watchUntil([&] { readPorts(top()); }, [&] { return stripReaches(top(), list.lastName); });
                    reads.push_back(m_lastGap);

                    const int command = list.lastValue == 0 ? 1 : 0;
                    const QString after = command == 1 ? QStringLiteral("ON") : QStringLiteral("OFF");
                    watchUntil([&] { switchPort(top(), int(list.lastAddr), command); },
                        [&] { return lastSwitchText(top()) == after; });
                    switches.push_back(m_lastGap);

                    const QString before = list.lastValue == 1 ? QStringLiteral("ON") : QStringLiteral("OFF");
                    watchUntil([&] { pressLastSwitchAsAssistiveTool(top(), after); },
                        [&] { return lastSwitchText(top()) == before; });
                    presses.push_back(m_lastGap);
                }
                printPortsRow(prefix + QStringLiteral(": read, ") + list.name, reads);
                printPortsRow(prefix + QStringLiteral(": last port switched, ") + list.name, switches);
                printPortsRow(
                    prefix + QStringLiteral(": last port pressed by a tool, ") + list.name, presses);
            }
            m_peers.setResource("/io.json", sample);
        }
    }

    // What the same 32 MiB read costs the window with nothing new to show: the sample's two ports
    // padded by a member the strip does not show.
    void ioStripFloor(const QString& prefix, const QByteArray& sample)
    {
        std::vector<double> gaps;
        for (int round = 0; round < m_rounds; ++round) {
            m_peers.setResource("/io.json", json_payloads::padded(sample, 32 * kMiB, "z"));
            const int sent = m_peers.requestsTo("/io.json");
            QElapsedTimer since;
            watchUntil([&] { readPorts(top()); },
                [&] {
                    if (m_peers.requestsTo("/io.json") == sent)
                        return false;
                    if (!since.isValid())
                        since.start();
                    return since.elapsed() > 1500;
                });
            gaps.push_back(m_lastGap);
        }
        m_peers.setResource("/io.json", sample);
        printPortsRow(prefix + QStringLiteral(" floor: 32 MiB, two ports and a member not shown"), gaps);
    }

    static void readPorts(QWidget* top)
    {
        QWidget* page = qobject_cast<DevicePageSkeleton*>(top) ? top : top->findChild<DevicePageSkeleton*>();
        if (auto* family = qobject_cast<V3FamilyPageBody*>(page))
            family->blocCore()->getIoct();
        else if (auto* v2 = qobject_cast<TarnV2Page*>(page))
            v2->bloc()->getIoct();
        else
            qFatal("no page with an io strip on top");
    }

    static void switchPort(QWidget* top, int addr, int command)
    {
        QWidget* page = qobject_cast<DevicePageSkeleton*>(top) ? top : top->findChild<DevicePageSkeleton*>();
        if (auto* family = qobject_cast<V3FamilyPageBody*>(page))
            family->blocCore()->ioctControl(addr, command);
        else if (auto* v2 = qobject_cast<TarnV2Page*>(page))
            v2->bloc()->ioctControl(addr, command);
        else
            qFatal("no page with an io strip on top");
    }

    // The picker with two long names, beside its floor: two long links, which no cell shows.
    void mediaLibraryRows()
    {
        auto* home = m_app->findChild<HomePage*>();
        // A closed picker may linger hidden a while: the one on screen counts.
        const auto shownPicker = [this]() -> MediaLibraryBrowser* {
            for (MediaLibraryBrowser* browser : m_app->findChildren<MediaLibraryBrowser*>())
                if (browser->isVisible())
                    return browser;
            return nullptr;
        };
        for (const bool names : { false, true }) {
            const QString row = names ? QStringLiteral("media library: two names, N/2 MiB each")
                                      : QStringLiteral("media library floor: two links not shown");
            if (!wanted(row))
                continue;
            measure(row, [&](qsizetype mib) {
                m_peers.thread.run([&] {
                    QList<FakeMedia> items = FakeMediaLibrary::numbered(8);
                    // Each text half the page, less room for the rest of it.
                    const qsizetype each = (mib * kMiB - 16 * 1024) / 2;
                    for (int i : { 0, 1 }) {
                        const QString text = QString::fromLatin1(longText(each, i == 0 ? "y" : "w"));
                        (names ? items[i].name : items[i].url) = text;
                    }
                    m_peers.library->items = items;
                });
                watchUntil([&] { d_media::dialogSelectMedia(home, home->bloc()); },
                    [&] {
                        MediaLibraryBrowser* browser = shownPicker();
                        return browser && browser->table()
                            && (names ? showsLong(browser)
                                      : showsContaining(browser, QStringLiteral("media 03")));
                    });
                DialogOverlay::closeDialogOf(shownPicker());
                spinUntil([&] { return !shownPicker(); }, kLongWaitMs);
                spinUntil([] { return false; }, 300);
            });
        }
    }

    // The print dialog from "chọn file" (its file picker answered as the tests answer it) until the
    // list holds every row of the workbook: many short rows, many with long ids, and one row whose
    // code is 32 MiB.
    void printDialogRows()
    {
        struct Sheet {
            QString row;
            QList<DeviceExcel> devices;
        };
        const auto longCode = [] {
            DeviceExcel device = numberedDevices(1).first();
            device.vCode = QString::fromLatin1(longText(32 * kMiB, "0123456789"));
            return QList<DeviceExcel> { device };
        };
        const auto longIds = [] {
            QList<DeviceExcel> devices = numberedDevices(100000);
            for (DeviceExcel& device : devices)
                device.deviceId = QStringLiteral("TARN-V3-GW-HANOI-2024-") + device.deviceId + device.vCode;
            return devices;
        };
        const std::vector<std::pair<QString, std::function<QList<DeviceExcel>()>>> sheets {
            { QStringLiteral("print dialog: 250 rows"), [] { return numberedDevices(250); } },
            { QStringLiteral("print dialog: 10,000 rows"), [] { return numberedDevices(10000); } },
            { QStringLiteral("print dialog: 100,000 rows"), [] { return numberedDevices(100000); } },
            { QStringLiteral("print dialog: 100,000 rows, ids of 40 characters"), longIds },
            { QStringLiteral("print dialog: one code of 32 MiB"), longCode },
        };
        auto* home = m_app->findChild<HomePage*>();
        QTemporaryDir dir;
        for (const auto& [row, make] : sheets) {
            if (!wanted(row))
                continue;
            const QList<DeviceExcel> devices = make();
            const QString path = dir.filePath(QStringLiteral("devices.xlsx"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(deviceWorkbook(devices)) <= 0)
                qFatal("cannot write the workbook");
            file.close();
            dialog_print::setFilePicker([path](QWidget*) { return path; });
            std::vector<double> gaps;
            for (int round = 0; round < m_rounds; ++round) {
                dialog_print::dialogPrintFromFile(home, home->bloc());
                auto* overlay = m_app->findChild<DialogOverlay*>();
                if (!overlay || !spinUntil([&] { return !overlay->content()->graphicsEffect(); }, 5000))
                    qFatal("the print dialog did not open");
                QAbstractButton* choose = gui_find::button(overlay, QStringLiteral("chọn file"));
                if (!choose)
                    qFatal("no \"chọn file\"");
                watchUntil(
                    [&] { gui_find::click(choose); }, [&] { return listsAll(overlay, devices.size()); });
                gaps.push_back(m_lastGap);
                QPointer<DialogOverlay> closing(overlay);
                DialogOverlay::closeDialogOf(overlay->content());
                // The window's own event loop deletes a closed dialog; spinning does not.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (!spinUntil([&] { return !closing; }, 5000))
                    qFatal("the print dialog did not close");
                spinUntil([] { return false; }, 300);
            }
            std::sort(gaps.begin(), gaps.end());
            std::printf("  %-59s %9.1f ms (%9.1f)%s\n", qPrintable(row), gaps[gaps.size() / 2], gaps.back(),
                gaps.back() < kGapTargetMs ? "" : "  over 100 ms");
            std::fflush(stdout);
        }
        dialog_print::setFilePicker({});
    }

    // Whether the dialog lists `count` rows: its list's rows, or, where each row was a line of
    // labels, the last row's number.
    static bool listsAll(const QWidget* dialog, qsizetype count)
    {
        const QString name = QStringLiteral("IN DANH SÁCH THIẾT BỊ");
        if (auto* list = gui_find::named<QAbstractItemView>(dialog, name))
            return list->model()->rowCount() == count;
        return gui_find::label(dialog, QString::number(count));
    }

    int m_rounds;
    QList<int> m_sizes;
    QString m_filter;
    TestHome m_testHome;
    TestDeployment m_deployment;
    Peers m_peers;
    std::unique_ptr<MyApp> m_app;
    QWidget* m_home = nullptr;
    bench::GapWatch m_watch;
    double m_lastGap = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installDebugLogHandler();
    const QStringList args = app.arguments().mid(1);
    const int rounds = !args.isEmpty() ? std::max(1, args[0].toInt()) : 1;
    QList<int> sizes { 1, 8, 32 };
    if (args.size() > 1) {
        sizes.clear();
        for (const QString& size : args[1].split(QLatin1Char(',')))
            sizes << std::clamp(size.toInt(), 1, 32);
    }
    Bench bench(rounds, sizes, args.size() > 2 ? args[2] : QString());
    bench.run();
    return 0;
}
