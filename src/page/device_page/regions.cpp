/*
 * Builds the separate parts of a device page as free functions that return a new widget: status
 * and address lines, the streamback switch, the 3G/4G block, the io strip and the tool buttons.
 * Parts that follow a stream share one pattern: a local lambda draws a starting state, then the
 * same lambda is given to listen(), so first and later drawings cannot differ. Taps go out through
 * the callbacks passed in. Since those lambdas outlive the call, what they use is copied into
 * them, except for streams and objects held by reference or pointer, which the caller must keep
 * alive.
 */
#include "page/device_page/regions.h"

#include "page/bulletin/show_schedule.h"
#include "page/device_page/component/device_panels.h"
#include "page/device_page/device_page_skeleton.h"
#include "page/device_page/io_port_list.h"
#include "platform/debug_log.h"
#include "platform/media_player.h"
#include "platform/streamback_url.h"
#include "utils/setting_record.h"
#include "widgets/buttons.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

using namespace palette_colors;

namespace device_page {

QLabel* sectionTitle(const QString& text)
{
    auto* title = new QLabel(text);
    QFont font = title->font();
    font.setBold(true);
    font.setPixelSize(14);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color: ") + css(blue));
    return title;
}

QWidget* internetLine(Stream<bool>& internet)
{
    auto* line = new QLabel;
    line->setAlignment(Qt::AlignCenter);
    QFont font = line->font();
    font.setBold(true);
    font.setPixelSize(14);
    line->setFont(font);
    auto show = [line](bool online) {
        debugLog(
            QStringLiteral("snapshot.data: ") + (online ? QStringLiteral("true") : QStringLiteral("false")));
        line->setText(
            online ? QStringLiteral("thiết bị có kết nối mạng") : QStringLiteral("thiết bị đang mất mạng"));
        line->setStyleSheet(online ? QStringLiteral("color: ") + css(green) : QString());
    };
    // Until the stream delivers, the device counts as offline; this first drawing is logged as
    // "false" too.
    show(false);
    internet.listen(line, show);
    return line;
}

static QLabel* addressLabel(const QString& address, int pixelSize, QFont::Weight weight)
{
    auto* line = new PlainLabel(address);
    line->setAlignment(Qt::AlignCenter);
    QFont font = line->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    line->setFont(font);
    return line;
}

QWidget* addressLine(
    Stream<int>& mqttStatus, const QString& address, int initialState, const AddressLook& look)
{
    QLabel* line = addressLabel(address, 30, look.weight);
    // Only the colour is copied out of `look`, which may be the temporary made for the default
    // argument and so gone when the next state arrives.
    auto show = [line, down = look.down](int state) {
        // 3 is a link that came back by itself: it works as well as 1.
        line->setStyleSheet(QStringLiteral("color: ") + css(state == 1 || state == 3 ? green : down));
    };
    show(initialState);
    mqttStatus.listen(line, show);
    return line;
}

// Each change of the settings replaces the whole address line instead of editing it, so the new
// line starts from the state mqttState() returns at that moment, not from the one known when the
// row was first built. The stream is kept by reference and has to outlive the row.
QWidget* addressSettingsRow(Stream<int>& mqttStatus, std::function<void(const AppSetting&)> take,
    std::function<int()> mqttState, const AddressLook& look)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    // Shared because the connection below stores its own copy of the lambda: the address read by
    // the first call must still be there for later calls. If no record could ever be read, it is
    // the empty string.
    row->setAlignment(Qt::AlignCenter);
    // A record that cannot be read keeps the address last shown.
    auto address = std::make_shared<QString>();
    // `take` runs before mqttState() is asked and before the line is built, so the page already
    // holds the new settings by then. With an unreadable record `take` is skipped, but the line is
    // still redrawn.
    auto reread = [row, &mqttStatus, take, mqttState, address, look] {
        if (const AppSetting* record = SettingRecord::instance().readable()) {
            *address = record->device_ip;
            take(*record);
        }
        DevicePageSkeleton::clearLayout(row);
        row->addWidget(addressLine(mqttStatus, *address, mqttState(), look));
    };
    reread();
    // With the box as context, Qt drops the connection when the box is destroyed, so `reread`
    // never touches a deleted row.
    QObject::connect(&SettingRecord::instance(), &SettingRecord::changed, box, reread);
    return box;
}

QWidget* plainAddressLine(const QString& address)
{
    QLabel* line = addressLabel(address, 25, QFont::Thin);
    line->setStyleSheet(QStringLiteral("color: ") + css(black));
    return line;
}

QWidget* streambackRow(Stream<int>& btnStep, std::function<void(int value, int cmd)> tap)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(sectionTitle(QStringLiteral("> Steamback")));
    row->addStretch();
    // Keeps each button with the value it sends, as that same number is the step that lights it:
    // step 21 turns "Bật" green and fades "Tắt", 22 the reverse, and any other step fades both.
    std::vector<std::pair<ButtonAction*, int>> buttons;
    for (const auto& [caption, value, cmd] :
        { std::tuple { QStringLiteral("Bật"), 21, 0 }, std::tuple { QStringLiteral("Tắt"), 22, 2 } }) {
        // A tap only reports value and command; the colours change when btnStep delivers a step.
        auto* button = new ButtonAction(caption, grey, 30, 50, [tap, value, cmd] { tap(value, cmd); });
        row->addWidget(button);
        buttons.emplace_back(button, value);
    }
    auto show = [buttons](int step) {
        for (const auto& [button, value] : buttons)
            button->setColor(step == value ? green : withOpacity(grey, 0.2));
    };
    show(0);
    btnStep.listen(box, show);
    return box;
}

// Draws one record and follows no stream, so a newer record needs a new block. The heading picks
// between two row layouts: the older pages return early with imei before model ("imei - model"),
// the others put model first ("model/imei").
QWidget* gsmBlock(const V3Gsm& record, GsmHeading heading, std::function<void()> refresh)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 10, 0, 10);
    auto* header = new QHBoxLayout;
    const bool older = heading == GsmHeading::V2Gateway || heading == GsmHeading::LegacyEncoder;
    QLabel* title = sectionTitle(
        heading == GsmHeading::Gateway ? QStringLiteral("> 3G/4G") : QStringLiteral(">>>3G/4G"));
    // sectionTitle gives 14 px; every heading but Gateway is raised to 16 px here, the older ones
    // included.
    if (heading != GsmHeading::Gateway) {
        QFont font = title->font();
        font.setPixelSize(16);
        title->setFont(font);
    }
    // The older pages title their panels in the normal text colour.
    if (older)
        title->setStyleSheet(QString());
    // This must come after the blue style has been cleared for older pages, or at least not depend
    // on it: the header takes the same label object, already styled.
    header->addWidget(title);
    header->addStretch();
    header->addWidget(device_panels::refreshIcon(std::move(refresh), QStringLiteral("refresh gsm")));
    column->addLayout(header);
    if (older) {
        column->addWidget(device_panels::itemInfo(QStringLiteral("imei - model"),
            record.imei + QStringLiteral(" - ") + record.model, QFont::Normal, false, QColor(), 12));
        column->addWidget(device_panels::itemInfo(QStringLiteral("gsm"),
            record.data + QStringLiteral(" - ") + record.gsm, QFont::Normal, false, QColor(), 12));
        const bool marked = heading == GsmHeading::V2Gateway; // the legacy encoder's is plain
        column->addWidget(device_panels::itemInfo(QStringLiteral("imsi"), record.imsi,
            marked ? QFont::Bold : QFont::Normal, false, marked ? palette_colors::red : QColor(), 12));
        return box;
    }
    column->addWidget(device_panels::itemInfo(QStringLiteral("model/imei"),
        record.model + QLatin1Char('/') + record.imei, QFont::Light, false, QColor(), 12));
    column->addWidget(
        device_panels::itemInfo(QStringLiteral("imsi"), record.imsi, QFont::Bold, false, QColor(), 14));
    column->addWidget(device_panels::itemInfo(QStringLiteral("gsm"),
        record.data + QStringLiteral(" - ") + record.gsm, QFont::Light, false, QColor(), 12));
    return box;
}

// One list widget lives as long as the strip, and each delivery hands it the new ports instead of
// rebuilding it. The outer box is what gets hidden for an empty list, so the strip then takes no
// room in the page's layout.
QWidget* ioStrip(Stream<QList<Port>>& ports, std::function<void(int addr, int command)> control)
{
    auto* box = new QWidget;
    auto* centre = new QHBoxLayout(box);
    centre->setContentsMargins(0, 0, 0, 0);
    // However many ports the device has, the strip keeps its area and scrolls sideways; a short
    // list stands centred in it.
    auto* area = new QWidget;
    area->setFixedSize(ioStripSize);
    auto* inside = new QHBoxLayout(area);
    inside->setContentsMargins(0, 0, 0, 0);
    auto* list = new IoPortList(std::move(control), ioStripSize);
    list->setObjectName(QStringLiteral("ioStrip"));
    inside->addStretch();
    inside->addWidget(list);
    inside->addStretch();
    centre->addStretch();
    centre->addWidget(area);
    centre->addStretch();
    auto draw = [box, list](const QList<Port>& shown) {
        list->ports()->setPorts(shown);
        box->setVisible(!shown.isEmpty());
    };
    // Hides the strip until the first ports arrive.
    draw({});
    ports.listen(box, draw);
    return box;
}

QWidget* bulletinButton(
    const BulletinButton& values, BlocBulletin* bloc, QWidget* context, std::function<QString()> deviceId)
{
    // The flags are copied here because `values` is only a reference and may be gone by the time
    // of a tap. `bloc` and `context` are kept as plain pointers, so both must live as long as the
    // button can be tapped.
    const bool givesDeviceId = values.givesDeviceId;
    const bulletin::RecordDialogOptions options { values.logsCallApi, {} };
    return new ButtonAction(
        values.caption, values.colour, 40, 100, [bloc, context, deviceId, givesDeviceId, options] {
            bulletin::dialogRecord(
                context, bloc, givesDeviceId ? std::optional<QString>(deviceId()) : std::nullopt, options);
        });
}

QWidget* streambackTools(std::function<QString()> currentUrl, std::function<QString()> pageUrl,
    std::function<void(const QString& listenerUrl)> visualise, const QColor& buttonColour)
{
    auto* box = new QWidget;
    // The name is what the style rule below selects by. Without that selector the border would
    // also be drawn round the label and buttons inside the box.
    box->setObjectName(QStringLiteral("streambackTools"));
    box->setStyleSheet(QStringLiteral("#streambackTools { border: 1px solid ") + css(withOpacity(grey, 0.5))
        + QStringLiteral("; }"));
    auto* column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel(QStringLiteral("STREAMBACK"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);

    // Null when the player could not be created, and again once it is destroyed, so both cases are
    // covered by the checks in `play` and `stop`.
    QPointer<MediaPlayer> player;
    // A player that fails to start costs only the sound: the box is still built, "play" and "stop"
    // do nothing, and "virtualization" works as usual since it does not use this player.
    try {
        player = new MediaPlayer(box);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("streamback player: ") + QString::fromUtf8(e.what()));
    }
    // The url is asked for on each press, so a page that has since changed its stream gets the
    // current one.
    auto play = [player, currentUrl] {
        if (!player)
            return;
        player->open(streamback::listenerUrl(currentUrl()));
        player->play();
    };
    auto stop = [player] {
        if (player)
            player->stop();
    };
    auto virtualization = [pageUrl, visualise] { visualise(streamback::listenerUrl(pageUrl())); };
    // The first pair spells out its type so that three different lambdas fit one list as
    // std::function.
    for (const auto& [caption, tap] :
        { std::pair<QString, std::function<void()>> { QStringLiteral("play"), play },
            { QStringLiteral("stop"), stop }, { QStringLiteral("virtualization"), virtualization } })
        column->addWidget(
            new ButtonAction(caption, buttonColour.isValid() ? buttonColour : blueGrey, 40, 100, tap));
    return box;
}

// Tiles stand in the order of `tools`, from top to bottom, with the STREAMBACK box last.
QWidget* toolsColumn(const std::vector<Tool>& tools, std::function<QString()> currentUrl,
    std::function<QString()> pageUrl, std::function<void(const QString& listenerUrl)> visualise)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setAlignment(Qt::AlignCenter);
    const QColor colour = withOpacity(green, 0.6);
    for (const auto& [caption, tap] : tools)
        column->addWidget(new ButtonAction(caption, colour, 40, 100, tap));
    column->addWidget(
        streambackTools(std::move(currentUrl), std::move(pageUrl), std::move(visualise), colour));
    return box;
}

} // namespace device_page
