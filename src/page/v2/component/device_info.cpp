/*
 * Builds the widgets that show one device record, one builder per record type, and wires their
 * taps to the bloc. The v2 gateway and the encoder share the helpers for rows and tiles, while
 * overloads on the record type choose the panel. Data flows one way: a builder reads the record
 * once while drawing, and a tap calls the bloc, whose streams bring the next record to be drawn.
 * Taps that change the identity record edit the page's held copy, not the drawn one. The callbacks
 * keep a plain pointer to the bloc, so it must outlive each panel.
 */
#include "page/v2/component/device_info.h"

#include "entity/default_records.h"
#include "page/device_page/component/device_panels.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace device_info {

namespace {

using device_panels::PanelCopy;
using device_panels::PanelRow;

const QColor& red()
{
    return palette_colors::red;
}

// A row that is not red carries a default-constructed QColor, which Qt treats as invalid, instead
// of a colour of its own.
PanelRow row(const QString& label, const QString& value, bool isRed = false)
{
    return { label, value, false, isRed ? red() : QColor() };
}

QLabel* greyLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(palette_colors::css(palette_colors::grey)));
    return label;
}

// A tile that is green when it stands for the record's value and grey otherwise.
QPushButton* choiceTile(const QString& caption, bool chosen, double greyOpacity, std::function<void()> tap)
{
    // Created without a parent; the layout it is added to takes ownership through its widget.
    auto* tile = new QPushButton(caption);
    // The opacity matters only for a tile that is not chosen: the Ioct tiles pass 0.5 and the
    // audio source tiles 1.0.
    const QColor background
        = chosen ? palette_colors::green : palette_colors::withOpacity(palette_colors::grey, greyOpacity);
    tile->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 12px; padding: 2px 6px;")
                            .arg(palette_colors::css(background)));
    // The tile is also the connection's context object, so the callback goes away together with
    // the tile.
    QObject::connect(tile, &QPushButton::clicked, tile, std::move(tap));
    return tile;
}

// Sets one value of the held record and writes it, or says there is none.
template <class Record, class Bloc, class Set>
std::function<void()> changeHeld(std::function<Record*()> held, Bloc* bloc, Set set)
{
    // `held` is called at the tap, not while drawing, so the change lands in whatever record the
    // page holds by then. An empty function counts as no record and leads to the same message as
    // nullptr.
    return [held, bloc, set] {
        writeHeld<Record>(held ? held() : nullptr, *bloc, std::function<void(Record&)>(set));
    };
}

// The status rows both lines share.
template <class Status> QList<PanelRow> statusRows(const Status& record)
{
    // A template because the two status types are unrelated here; it needs only the members
    // uptime, sd, mobile, server and fm in each of them.
    return {
        row(QStringLiteral("uptime"), record.uptime),
        row(QStringLiteral("storage"), record.sd, true),
        row(QStringLiteral("internet conn"), record.mobile),
        row(QStringLiteral("server"), record.server, true),
        row(QStringLiteral("fm"), record.fm),
    };
}

} // namespace

QString notReadText()
{
    return QStringLiteral("chưa lấy được thông tin");
}

QWidget* wDeviceAbout(const DeviceAbout& record, BlocV2Panels& bloc)
{
    const V2SystemInfo& s = record.systemInfo;
    BlocV2Panels* target = &bloc;
    return device_panels::titledPanel(QStringLiteral(">>>ABOUT"), PanelCopy::Older,
        {
            row(QStringLiteral("WAN"), record.wanInfo, true),
            row(QStringLiteral("FM Module"), record.fmInfo, true),
            row(QStringLiteral("sd_cid"), s.sd_cid),
            row(QStringLiteral("classd_ver"), s.classd_version),
            row(QStringLiteral("gsm_imei"), s.gsm_imei),
            row(QStringLiteral("gsm_model"), s.gsm_model),
            row(QStringLiteral("gsm_revision"), s.gsm_revision),
            row(QStringLiteral("gsm_imsi"), s.gsm_imsi, true),
            row(QStringLiteral("ip"), s.ip, true),
        },
        [target] {
            // The read is requested first, then the default record is put on the stream, so the
            // old values do not stay on display as if they were fresh.
            target->getDeviceAbout();
            target->sinkDeviceAbout(GlobalVariable::v2AboutDefault());
        });
}

QWidget* wDeviceStatus(const DeviceStatus& record, BlocV2Panels& bloc)
{
    BlocV2Panels* target = &bloc;
    // The shared list is a temporary, so appending to it adds a sixth row for this panel alone.
    // The refresh only asks for a new status and pushes no default, unlike the one in the about
    // panel.
    return device_panels::titledPanel(QStringLiteral(">>>Trạng Thái"), PanelCopy::Older,
        statusRows(record) << row(QStringLiteral("streamback"), record.streamBack),
        [target] { target->getDeviceStatus(); });
}

QWidget* wDeviceClassD(const DeviceClassD& record, BlocV2Panels& bloc)
{
    // The empty last argument gives this panel no refresh action; the v2 page polls the record on
    // a timer instead.
    QWidget* box = device_panels::titledPanel(QStringLiteral(">>>ClassD"), PanelCopy::Older,
        {
            row(QStringLiteral("info"), record.info),
            row(QStringLiteral("threshold"), QString::number(record.threshold)),
            row(QStringLiteral("spk1"), record.spk1),
            row(QStringLiteral("spk2"), record.spk2),
            row(QStringLiteral("spk3"), record.spk3),
            row(QStringLiteral("spk4"), record.spk4),
            row(QStringLiteral("channel"), device_panels::monitorChannelText(record.cfgMonitorCh)),
        },
        {});
    BlocV2Panels* target = &bloc;
    // The channel choice goes straight to the bloc as a number and does not touch the held
    // identity record.
    box->layout()->addWidget(device_panels::monitorChannelRow(
        [target](int channel) { target->classDCfgMonitorChannel(channel); }, PanelCopy::Older));
    return box;
}

QWidget* wDeviceInfo(const DeviceInfo& record, BlocV2Panels& bloc, std::function<DeviceInfo*()> held)
{
    BlocV2Panels* target = &bloc;
    QWidget* box = device_panels::titledPanel(QStringLiteral(">>>Thông tin"), PanelCopy::Older,
        {
            row(QStringLiteral("TARN ID"), record.tarnId, true),
            row(QStringLiteral("Verify Code"), QString::number(record.vCode)),
            row(QStringLiteral("Firmware Version"), record.version, true),
            row(QStringLiteral("Local time"), device_panels::localTimeText(record.time), true),
            row(QStringLiteral("MQTT address"), record.mqttServer),
            row(QStringLiteral("MQTT port"), QString::number(record.mqttPort)),
            row(QStringLiteral("Network Type"), device_panels::networkTypeText(record.txtype), true),
            row(QStringLiteral("SIM selection"), device_panels::simText(record.sim), true),
            row(QStringLiteral("Mobile mode"), device_panels::mobileModeText(record.mobileMode)),
        },
        [target] {
            // Pushing the default also makes the page drop its held record, so until a real record
            // arrives the Ioct tiles below answer with notReadText().
            target->getDeviceInfo();
            target->sinkDeviceInfo(GlobalVariable::v2InfoDefault());
        });
    auto* ioct = new QWidget;
    auto* line = new QHBoxLayout(ioct);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(greyLabel(QStringLiteral("Ioct")));
    line->addStretch();
    // The tile whose number equals record.iot is green: iot 1 marks "23017", while a value outside
    // 0 to 2, such as -1, leaves all three grey.
    for (const auto& [caption, value] : { std::pair(QStringLiteral("Disable"), 0),
             std::pair(QStringLiteral("23017"), 1), std::pair(QStringLiteral("9535"), 2) }) {
        // A named copy, because lambdas cannot portably capture a structured binding before C++20;
        // it also widens the int to qint64, the type used for the comparison.
        const qint64 chosen = value;
        // Only iot is changed, but the whole held record is then written, so its other fields go
        // out as last read or edited.
        line->addWidget(choiceTile(caption, record.iot == chosen, 0.5,
            changeHeld<DeviceInfo>(held, target, [chosen](DeviceInfo& info) { info.iot = chosen; })));
    }
    box->layout()->addWidget(ioct);
    return box;
}

QString encSimText(qint64 simMode)
{
    // Any value other than 0 and 1 gives "--", so an unexpected mode is not shown as one of the
    // two SIMs.
    return simMode == 0 ? QStringLiteral("nanoSim")
        : simMode == 1  ? QStringLiteral("eSim(Quilla profile)")
                        : QStringLiteral("--");
}

QString encAudioSourceText(const QString& audioSource)
{
    // The source is text and is compared exactly: "1" gives "FM receiver", while an empty string
    // or "01" falls through to "--".
    if (audioSource == QLatin1String("0"))
        return QStringLiteral("Line In");
    if (audioSource == QLatin1String("1"))
        return QStringLiteral("FM receiver");
    if (audioSource == QLatin1String("2"))
        return QStringLiteral("Micro");
    return QStringLiteral("--");
}

QWidget* wDeviceAbout(const DeviceAboutEnc& record, BlocEncPanels& bloc)
{
    BlocEncPanels* target = &bloc;
    // The row list is empty because the system information is a single block of text, added below
    // as its own label.
    QWidget* box = device_panels::titledPanel(QStringLiteral(">>>ABOUT"), PanelCopy::Older, {}, [target] {
        target->getDeviceAbout();
        target->sinkDeviceAbout(GlobalVariable::tarnEncAbout());
    });
    // Works on a copy, since replace() edits in place and the record is const. The lines "a" and
    // "b" become "a | b".
    auto* system
        = new PlainLabel(QString(record.systemInfo).replace(QLatin1Char('\n'), QStringLiteral(" | ")));
    system->setAccessibleName(QStringLiteral("systemInfo"));
    system->setAlignment(Qt::AlignRight | Qt::AlignTop);
    system->setWordWrap(true);
    // The fixed height keeps the panel the same size however long the text is.
    system->setFixedHeight(150);
    system->setStyleSheet(QStringLiteral("font-size: 12px;"));
    box->layout()->addWidget(system);
    // Added by hand rather than in the panel's row list so that it comes below the system text.
    box->layout()->addWidget(
        device_panels::itemInfo(QStringLiteral("WAN"), record.wanInfoText(), QFont::Normal, false, red()));
    return box;
}

QWidget* wDeviceStatus(const DeviceStatusEnc& record, BlocEncPanels& bloc)
{
    BlocEncPanels* target = &bloc;
    return device_panels::titledPanel(QStringLiteral(">>>Trạng Thái"), PanelCopy::Older, statusRows(record),
        [target] { target->getDeviceStatus(); });
}

QWidget* wDeviceInfo(const DeviceInfoEnc& record, BlocEncPanels& bloc, std::function<DeviceInfoEnc*()> held)
{
    BlocEncPanels* target = &bloc;
    // Makes a new spacer on each call, because a widget can sit in only one place in a layout.
    const auto gap = [] {
        auto* space = new QWidget;
        space->setFixedHeight(5);
        return space;
    };
    QWidget* box = device_panels::titledPanel(QStringLiteral(">>>Thông tin"), PanelCopy::Older,
        {
            row(QStringLiteral("TARN ID"), record.tarnId, true),
            row(QStringLiteral("Verify Code"), QString::number(record.vCode)),
            row(QStringLiteral("Firmware Version"), record.version, true),
            row(QStringLiteral("Local time"), device_panels::localTimeText(record.time), true),
        },
        [target] {
            target->getDeviceInfo();
            target->sinkDeviceInfo(GlobalVariable::tarnEncInfo());
        });
    QLayout* column = box->layout();
    // Appends rows after those given to titledPanel, which lets spacers and the tile line stand
    // between groups of rows. The label, value and colour of each row are used; its remaining
    // field is not.
    const auto add = [column](const QList<PanelRow>& rows) {
        for (const PanelRow& r : rows)
            column->addWidget(device_panels::itemInfo(r.label, r.value, QFont::Normal, false, r.colour));
    };
    column->addWidget(gap());
    // The two server addresses take two rows each, a label with no value and then a value with no
    // label, which gives the address a line of its own.
    add({
        row(QStringLiteral("MQTT address"), QString()),
        row(QString(), record.mqttServer),
        row(QStringLiteral("MQTT port"), QString::number(record.mqttPort)),
        row(QStringLiteral("Streaming Server"), QString()),
        row(QString(), record.streamingServer),
        row(QStringLiteral("Mount point"), record.mountPoint),
        row(QStringLiteral("Streaming Server Port"), record.streamingPort),
    });
    column->addWidget(gap());
    add({
        row(QStringLiteral("SIM selection"), encSimText(record.simMode), true),
        row(QStringLiteral("Mobile mode"), device_panels::mobileModeText(record.mobileMode)),
        row(QStringLiteral("Mobile APN"), record.mobileApn),
        row(QStringLiteral("Audio soure"), encAudioSourceText(record.audioSource)),
    });
    auto* sources = new QWidget;
    auto* line = new QHBoxLayout(sources);
    line->setContentsMargins(0, 0, 0, 0);
    for (const auto& [caption, value] : { std::pair(QStringLiteral("Line In"), QStringLiteral("0")),
             std::pair(QStringLiteral("FM Receiver"), QStringLiteral("1")),
             std::pair(QStringLiteral("Micro"), QStringLiteral("2")) }) {
        // The tile values are strings because audioSource is one; the copy is what the tap later
        // writes into the held record.
        const QString chosen = value;
        line->addWidget(choiceTile(caption, record.audioSource == chosen, 1.0,
            changeHeld<DeviceInfoEnc>(
                held, target, [chosen](DeviceInfoEnc& info) { info.audioSource = chosen; })));
    }
    column->addWidget(sources);
    // Added last, so the cycle rows stand below the audio source tiles.
    add({
        row(QStringLiteral("Auto update GENERIC cycle"), QString::number(record.genericCycle)),
        row(QStringLiteral("Auto update STATUS cycle"), QString::number(record.statusCycle)),
    });
    return box;
}

} // namespace device_info
