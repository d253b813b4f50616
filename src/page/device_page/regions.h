#pragma once

#include "bloc/stream.h"
#include "entity/app_setting.h"
#include "entity/v3/device_ioct.h"
#include "entity/v3/v3_gsm.h"
#include "widgets/palette_colors.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class BlocBulletin;

// The regions of a device page that are not device panels, each over the few streams and
// operations it needs, so any device page can draw them whatever its bloc.
namespace device_page {

// A bold blue 14 pt section title ("> 3G/4G", "> Steamback").
QLabel* sectionTitle(const QString& text);

// "thiết bị có kết nối mạng" in bold green, or "thiết bị đang mất mạng"; each drawing logs
// "snapshot.data: " + the value.
QWidget* internetLine(Stream<bool>& internet);

// How the address line draws the device address: its weight, and its colour while the MQTT link
// is down (it is green while the link works).
struct AddressLook {
    QFont::Weight weight = QFont::ExtraLight; // 200
    QColor down = palette_colors::black;
};
// The v2 gateway's and the legacy encoder's: weight 300, grey while the link is down.
inline const AddressLook olderAddressLook { QFont::Light, palette_colors::grey };

// The device address, 30 px, green while the last MQTT state (at first `initialState`) is 1
// (connected) or 3 (reconnected).
QWidget* addressLine(
    Stream<int>& mqttStatus, const QString& address, int initialState = 0, const AddressLook& look = {});
// The device address alone, 25 px, weight 100, black: the Sarn page, which shows no MQTT state.
QWidget* plainAddressLine(const QString& address);

// The settings row of a page whose address shows the MQTT link: addressLine with the stored
// device address, drawn anew at every change of the stored settings, after `take` got the new
// record; `mqttState` gives the state the page saw last, the line's start.
QWidget* addressSettingsRow(Stream<int>& mqttStatus, std::function<void(const AppSetting&)> take,
    std::function<int()> mqttState, const AddressLook& look);

// "> Steamback" with "Bật" (21, cmd 0) and "Tắt" (22, cmd 2), each green while it is the current
// step; `tap` gets the value and the command.
QWidget* streambackRow(Stream<int>& btnStep, std::function<void(int value, int cmd)> tap);

// The 3G/4G block: its heading, a refresh icon and the model/imei (12 px), imsi (bold, 14 px) and
// gsm (12 px) rows; the older pages' rows are all 12 px.
enum class GsmHeading {
    Gateway, // "> 3G/4G", bold blue 14 pt
    Edition, // ">>>3G/4G", bold blue 16 pt
    V2Gateway, // ">>>3G/4G" in the normal text colour, rows "imei - model", "gsm" and a bold red "imsi"
    LegacyEncoder, // as V2Gateway, its "imsi" plain
};
QWidget* gsmBlock(const V3Gsm& record, GsmHeading heading, std::function<void()> refresh);

// The io ports, each its name and an ON/OFF switch (IoPortList, objectName "ioStrip"); a tap
// sends 1 to a port at 0 and 0 to a port at any other value. The list is centred in an area of
// `ioStripSize` and scrolls sideways when the ports need more room; no list, no strip. A list
// pushed again with one value changed redraws that one switch.
inline constexpr QSize ioStripSize { 800, 40 };
QWidget* ioStrip(Stream<QList<Port>>& ports, std::function<void(int addr, int command)> control);

// The button that opens the bulletin dialog: its caption, colour and place among the tools,
// whether the dialog gets the page's device id (none: a dialog that hands nothing on) and
// whether its add-media dialog writes "CALL API" to the log as it opens.
struct BulletinButton {
    enum class Place { AboveStreamback, BelowStreamback };
    QString caption = QStringLiteral("bản tin\ntheo lịch");
    QColor colour = palette_colors::blueGrey;
    Place place = Place::AboveStreamback;
    bool givesDeviceId = true;
    bool logsCallApi = true;
};
// The button, 100 x 40, over `bloc`; a tap opens the dialog on `context` with `deviceId()` as it
// is at that moment.
QWidget* bulletinButton(
    const BulletinButton& values, BlocBulletin* bloc, QWidget* context, std::function<QString()> deviceId);

// The "STREAMBACK" box: "play" opens the listener form of `currentUrl()` in the box's own
// player, "stop" stops it, "virtualization" hands the listener form of `pageUrl()` to
// `visualise` (the external player with its volume meter). The player goes with the box. The
// three buttons are blue-grey unless the page gives its tools' colour.
QWidget* streambackTools(std::function<QString()> currentUrl, std::function<QString()> pageUrl,
    std::function<void(const QString& listenerUrl)> visualise, const QColor& buttonColour = QColor());

// The tools column of the v2 gateway and the legacy encoder: each tool a 100 x 40 tile in green
// at 60 % opacity, then the STREAMBACK box (streambackTools) with its tiles in the same colour.
using Tool = std::pair<QString, std::function<void()>>;
QWidget* toolsColumn(const std::vector<Tool>& tools, std::function<QString()> currentUrl,
    std::function<QString()> pageUrl, std::function<void(const QString& listenerUrl)> visualise);

} // namespace device_page
