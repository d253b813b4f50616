/*
 * Builds the bench page of the legacy encoder and ties its widgets to the bloc. The constructor
 * stacks the regions, listens to the message and MQTT state streams and starts the timed reads.
 * Records come in through the boxes of infoRow, and the page keeps what later actions need:
 * m_info, m_imsi, m_setting and m_mqttState. The tools and step tiles read those members when
 * tapped, not when built. They act through the bloc or the SSH session, and their notices go
 * through the bloc's message stream, which the page shows as toasts.
 */
#include "page/enc/tarn_enc.h"

#include "bloc/device_mqtt/device_mqtt_connection.h"
#include "bloc/device_mqtt/mqtt_device_command.h"
#include "bloc/device_ssh/device_ssh_session.h"
#include "entity/default_records.h"
#include "page/device_page/component/ssh_dialogs.h"
#include "page/device_page/player_line.h"
#include "page/device_page/record_box.h"
#include "page/device_page/regions.h"
#include "page/device_page/steps_row.h"
#include "page/v2/component/device_info.h"
#include "platform/mqtt_client.h"
#include "utils/global_variable.h"
#include "utils/setting_record.h"
#include "widgets/bloc_provider.h"
#include "widgets/palette_colors.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using device_page::recordBox;

namespace {

// Milliseconds given to startReads: the delay of the four record reads and the period of the
// player read.
constexpr int kFirstReadDelayMs = 3000;
constexpr int kPlayerPeriodMs = 8000;

DeviceSshValues encSshValues()
{
    DeviceSshValues values;
    values.saveCommand = QStringLiteral("enc_info -u enc");
    values.saveTakesTester = false;
    values.failureText = QStringLiteral("SSH Exception");
    values.logsCommand = false;
    values.outputLogPrefix = QString(); // the output alone
    values.clockLogPrefix = QString();
    values.saveDialogSize = QSize(500, 400);
    values.saveOutputHeight = 350;
    values.savePrintRowGap = 0;
    // Each caption names the same number of labels as the value beside it, so the two change
    // together.
    values.printButtons = { { QStringLiteral("In 2 nhãn"), 2 }, { QStringLiteral("In 4 nhãn"), 4 } };
    return values;
}

// The modem rows the v2 gateway shows, over the encoder's record.
V3Gsm modemRows(const DeviceGsmEnc& record)
{
    // Copied field by field; a V3Gsm field not set here keeps its default.
    V3Gsm rows;
    rows.imei = record.imei;
    rows.model = record.model;
    rows.revision = record.revision;
    rows.imsi = record.imsi;
    rows.gsm = record.gsm;
    rows.data = record.data;
    return rows;
}

} // namespace

TarnENC::TarnENC(QWidget* parent)
    : DevicePageSkeleton(parent)
    , m_bloc(BlocProvider<BlocTarnENC>::of(parent))
{
    setObjectName(QStringLiteral("TarnENC"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette_colors::white);
    setPalette(pal);
    setAutoFillBackground(true);

    QVBoxLayout* column = scrollColumn();
    column->setContentsMargins(20, 10, 20, 20);
    // The gaps between the regions are the page's own.
    column->setSpacing(0);

    // The settings row keeps m_setting; the process-wide values follow the store.
    SettingRecord::instance().followProcessWide(this);
    // Added ahead of the bloc test, so a page without a bloc still shows its title.
    column->addWidget(titleRow(QStringLiteral("tarn-enc"), std::nullopt, {}, olderTitleLook));
    if (!m_bloc)
        return;
    // Without a bloc the constructor has returned: m_ssh stays null and no region or read exists.
    // The handlers set up from here on can therefore use m_bloc without testing it.
    BlocTarnENC& bloc = *m_bloc;
    // Made before the connections below, since the second one needs the session as its receiver.
    m_ssh = new DeviceSshSession(encSshValues(), bloc, this);
    // Leaving: the MQTT link first, then what still waits (the timers stop before this signal).
    connect(this, &DevicePageSkeleton::left, this, [this] {
        m_bloc->disconnectMqtt();
        m_bloc->cancelReRead();
    });
    // Slots run in the order they were connected, so the session closes after the MQTT link has
    // been dropped and the waiting re-read cancelled.
    connect(this, &DevicePageSkeleton::left, m_ssh, &DeviceSshSession::close);
    bloc.streamMessage().listen(this, [this](const QString& text) { util::toastSlideFromRight(this, text); });
    bloc.streamMqttStatus().listen(this, [this](int state) { m_mqttState = state; });

    column->addWidget(settingsRow());
    column->addSpacing(15);
    column->addWidget(infoRow());
    column->addSpacing(5);
    column->addWidget(device_page::playingTextLine(bloc.streamMidPlaying()));
    column->addSpacing(10);
    column->addWidget(steps());
    column->addStretch();

    // Started last, when the boxes already listen for the answers. The first list fills the four
    // record boxes; the second repeats the player read every 8000 ms.
    startReads(kFirstReadDelayMs,
        [this] {
            m_bloc->getDeviceInfo();
            m_bloc->getDeviceStatus();
            m_bloc->getDeviceAbout();
            m_bloc->getGsm();
        },
        { { kPlayerPeriodMs, [this] { m_bloc->getPlayer(); } } });
}

QWidget* TarnENC::settingsRow()
{
    // The row hands over each settings record, and the page keeps its own copy for the FM, print
    // and streamback actions. The link state is passed as a function, so the row gets the value
    // current at the call.
    return device_page::addressSettingsRow(
        m_bloc->streamMqttStatus(), [this](const AppSetting& record) { m_setting = record; },
        [this] { return m_mqttState; }, device_page::olderAddressLook);
}

// Placeholder and device record are told apart by value, so a record equal to the default counts
// as none held. The broker is looked at only after m_info is settled.
void TarnENC::takeInfo(const DeviceInfoEnc& record)
{
    // The default record is a placeholder: it holds no device settings to write back.
    if (record == GlobalVariable::tarnEncInfo())
        m_info.reset();
    else
        m_info = record;
    // A record can still arrive after the page was left. Without this return it could reopen the
    // MQTT link that the leaving handler has just closed.
    if (hasLeft())
        return;
    // takeBroker decides from the record's server and port and the present link state; a
    // connection is started only when it returns true.
    if (DeviceMqttConnection::takeBroker(record.mqttServer, record.mqttPort, m_mqttState))
        m_bloc->connectMqtt();
}

// Three columns, centred by the stretches at both ends: the identity box, a 450 px column of
// status, about and modem boxes, and the tools.
QWidget* TarnENC::infoRow()
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    BlocTarnENC& bloc = *m_bloc;

    row->addWidget(recordBox<DeviceInfoEnc>(
                       bloc.streamDeviceInfo(), GlobalVariable::tarnEncInfo(),
                       [this](const DeviceInfoEnc& r) { takeInfo(r); },
                       [this](const DeviceInfoEnc& r) {
                           // The function looks at m_info when called, so a panel built earlier
                           // still gets the record held now, or null. The pointer leads into
                           // m_info and is good only until the next record is taken, so it must
                           // not be kept.
                           return device_info::wDeviceInfo(
                               r, *m_bloc, [this] { return m_info ? &*m_info : nullptr; });
                       },
                       250),
        0, Qt::AlignTop);
    row->addSpacing(10);

    auto* middle = new QWidget;
    middle->setFixedWidth(450);
    auto* middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    // The empty third argument means the page keeps nothing from this record; the same goes for
    // the about box below.
    middleColumn->addWidget(
        recordBox<DeviceStatusEnc>(bloc.streamDeviceStatus(), GlobalVariable::tarnEncStatus(), {},
            [this](const DeviceStatusEnc& r) { return device_info::wDeviceStatus(r, *m_bloc); }));
    middleColumn->addWidget(
        recordBox<DeviceAboutEnc>(bloc.streamDeviceAbout(), GlobalVariable::tarnEncAbout(), {},
            [this](const DeviceAboutEnc& r) { return device_info::wDeviceAbout(r, *m_bloc); }));
    // The IMSI is kept because printLabel needs it, and it comes with the modem record, not the
    // identity record.
    middleColumn->addWidget(recordBox<DeviceGsmEnc>(
        bloc.streamDeviceGsm(), GlobalVariable::tarnEncGsm(),
        [this](const DeviceGsmEnc& r) { m_imsi = r.imsi; },
        [this](const DeviceGsmEnc& r) {
            // The refresh asks for the record first and then shows the placeholder. This relies on
            // getGsm returning before its answer is pushed, since the placeholder would replace an
            // earlier one.
            return device_page::gsmBlock(modemRows(r), device_page::GsmHeading::LegacyEncoder, [this] {
                m_bloc->getGsm();
                m_bloc->sinkDeviceGsm(GlobalVariable::tarnEncGsm());
            });
        }));
    middleColumn->addStretch();
    row->addWidget(middle, 0, Qt::AlignTop);
    row->addSpacing(10);
    row->addWidget(toolsColumn(), 0, Qt::AlignVCenter);
    row->addStretch();
    return box;
}

void TarnENC::writeHeld(const std::function<void(DeviceInfoEnc&)>& change)
{
    device_info::writeHeld(m_info ? &*m_info : nullptr, *m_bloc, change);
}

// The two SIM tools differ in one value, simMode 0 for nanoSim and 1 for esim, and both go through
// writeHeld.
QWidget* TarnENC::toolsColumn()
{
    return device_page::toolsColumn(
        {
            { QStringLiteral("set time"), [this] { m_bloc->setDeviceAdminSetTime(); } },
            { QStringLiteral("ssh"),
                [this] {
                    m_ssh->initTerminalSSH(GlobalVariable::deviceAddress);
                    ssh_dialogs::dialogConnectSshAndHwClock(this, m_ssh, *m_bloc);
                } },
            { QStringLiteral("nanoSim"), [this] { writeHeld([](DeviceInfoEnc& i) { i.simMode = 0; }); } },
            { QStringLiteral("esim"), [this] { writeHeld([](DeviceInfoEnc& i) { i.simMode = 1; }); } },
        },
        [] { return GlobalVariable::currentStreambackUrl; }, [this] { return m_setting.streamback_url; },
        [this](const QString& url) { m_bloc->runProcessCli(url); });
}

QString TarnENC::deviceId() const
{
    // No held record and an id the commands cannot carry both end as an empty string, so callers
    // need just one isEmpty test.
    const QString id = m_info ? m_info->tarnId : QString();
    return mqtt_device_command::isDeviceId(id) ? id : QString();
}

QString TarnENC::fmRefusal() const
{
    // One missing value is enough to refuse: a frequency of 0 gives the text even with a duration
    // and an id set. An empty result lets the tile go on.
    return m_setting.fm_freq == 0 || deviceId().isEmpty() || m_setting.fm_duration == 0
        ? QStringLiteral("fm emty")
        : QString();
}

void TarnENC::fmCommand(int step, const std::function<bool()>& publish)
{
    // The highlight moves before the command is sent, so it stays on this step even when publish
    // throws. An MqttError becomes a message here instead of leaving the tap handler.
    m_bloc->sinkBtnStep(step);
    try {
        publish();
        m_bloc->sinkMessage(QStringLiteral("Đã gửi bản tin FM đến thiết bị"));
    } catch (const MqttError& e) {
        m_bloc->sinkMessage(QStringLiteral("fm error ") + e.text());
    }
}

void TarnENC::stepThree()
{
    m_bloc->sinkBtnStep(3);
    // The dialog is set up before the connection starts, and the call must return while the dialog
    // is open, or the connection would wait for it to close. The print count chosen there reaches
    // printLabel.
    ssh_dialogs::dialogConnectSshAndSaveInfo(
        this, m_ssh, *m_bloc, { {}, [this](int count) { printLabel(count); } });
    m_ssh->initTerminalSSH(GlobalVariable::deviceAddress);
}

void TarnENC::stepFour()
{
    // All four boxes go back to their placeholders, so what they show next comes from a new read.
    m_bloc->sinkDeviceInfo(GlobalVariable::tarnEncInfo());
    m_bloc->sinkDeviceStatus(GlobalVariable::tarnEncStatus());
    m_bloc->sinkDeviceAbout(GlobalVariable::tarnEncAbout());
    m_bloc->sinkDeviceGsm(GlobalVariable::tarnEncGsm());
    m_bloc->sinkBtnStep(4);
    // The record held before the tap: the placeholders arrive after it.
    writeHeld([](DeviceInfoEnc& i) {
        // The value the nanoSim tool writes too: a device left at 1 by the esim tool goes back to
        // 0.
        i.simMode = 0;
        i.audioSource = QStringLiteral("0");
        i.mountPoint = QStringLiteral("live");
    });
}

void TarnENC::printLabel(int count)
{
    // The id comes from the identity box, the IMSI from the modem box and the print address from
    // the settings, so all three sources must have delivered before a label is printed.
    if (!m_info || m_info->tarnId.isEmpty() || m_imsi.isEmpty() || m_setting.print_url.isEmpty()) {
        m_bloc->sinkMessage(QStringLiteral("tarnid, vcode, imsi trống"));
        return;
    }
    (void)m_bloc->printInformation(m_info->tarnId, QString::number(m_info->vCode), m_imsi,
        m_setting.print_url, GlobalVariable::deviceAddress, count);
}

QWidget* TarnENC::steps()
{
    using device_page::ChoiceTile;
    device_page::StepsRowPlan plan;
    // The technician checks the panels by eye: the tile does nothing.
    plan.one
        = { QStringLiteral("Bước 1"), QStringLiteral("Kiểm tra\nthông tin"), 1, {}, ButtonStep::olderLook() };
    plan.three
        = { QStringLiteral("Bước 3"), QStringLiteral("Lưu thông tin\n/In nhãn"), 3, [this] { stepThree(); } };
    plan.four = { QStringLiteral("Bước 4"), QStringLiteral("Reset\nmobile-esim"), 4, [this] { stepFour(); } };
    plan.stepTwoWidth = 300;
    plan.stepTwoHeight = 80;
    plan.stepTwoOlderLook = true;
    plan.stepTwoTitle = QStringLiteral("Bước 2 - Kiểm tra nguồn số hóa");
    // Without this function the header would light up for steps 21 to 24, the range of the tile
    // values below; here it stays unlit even at step 22.
    plan.stepTwoCurrent = [](int) { return false; };

    const QSize source(80, 50);
    const QSize fmSize(70, 30);
    // Makes an action that holds its own copy of the text, since the tap comes long after this
    // method has returned.
    const auto tell = [this](const QString& text) { return [this, text] { m_bloc->sinkMessage(text); }; };
    // The empty check never refuses: a tap pushes 21 and then shows the hint.
    ChoiceTile lineIn { QStringLiteral("Nguồn\nLine in"), 21, {},
        tell(QStringLiteral("Cấp âm thanh vào đường linein và thực hiện kiểm tra")) };
    lineIn.size = source;
    lineIn.idle = palette_colors::withOpacity(palette_colors::grey, 0.1);
    ChoiceTile micro { QStringLiteral("Nguồn\nMicro"), 24, {},
        tell(QStringLiteral("Cắm mic vào cổng và thực hiện kiểm tra")) };
    micro.size = source;
    micro.idle = palette_colors::withOpacity(palette_colors::grey, 0.3);
    ChoiceTile fmOn { QStringLiteral("Bật FM"), 22, [this] { return fmRefusal(); },
        [this] {
            // The command is wrapped in a function so that it runs inside fmCommand's try block,
            // where a throw is caught.
            fmCommand(22,
                [this] { return m_bloc->playShowFM(m_setting.fm_duration, deviceId(), m_setting.fm_freq); });
        } };
    ChoiceTile fmOff { QStringLiteral("Xóa FM"), 23, [this] { return fmRefusal(); },
        [this] { fmCommand(23, [this] { return m_bloc->deleteAllShow(deviceId()); }); } };
    // Has to come before the plan is filled, because the lists below copy the tiles and later
    // changes would be lost.
    for (ChoiceTile* fm : { &fmOn, &fmOff }) {
        fm->actionPushes = true; // a refusal leaves the highlight where it was
        fm->size = fmSize;
        fm->idle = palette_colors::withOpacity(palette_colors::grey, 0.2);
    }
    // The groups are listed in the order of the box, not by value: 21, then 22 and 23, then 24.
    plan.stepTwo = {
        { QString(), 0, { lineIn } },
        { QStringLiteral("Nguồn FM"), 0, { fmOn, fmOff } },
        { QString(), 0, { micro } },
    };
    return device_page::stepsRow(
        m_bloc->streamBtnStep(), [this](int step) { m_bloc->sinkBtnStep(step); },
        [this](const QString& text) { m_bloc->sinkMessage(text); }, std::move(plan));
}
