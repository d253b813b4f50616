/*
 * Puts together the v2 gateway page and keeps the latest device values that its buttons need. The
 * constructor connects the bloc's streams, builds the regions and starts the reads; each record
 * that arrives is drawn by a panel, and the info, status and GSM records are also kept as members.
 * Taps use those members and the current settings, then call the bloc over its device, MQTT or SSH
 * operations, and failures come back as messages shown in toasts. A default info record clears the
 * held one, so any step that edits the device's record must do so before the defaults are
 * delivered.
 */
#include "page/v2/tarn_v2_page.h"

#include "bloc/v3_family/v3_page_state.h"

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
#include "platform/debug_log.h"
#include "platform/mqtt_client.h"
#include "platform/streamback_url.h"
#include "utils/global_variable.h"
#include "utils/setting_record.h"
#include "widgets/bloc_provider.h"
#include "widgets/buttons.h"
#include "widgets/palette_colors.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using device_page::recordBox;
using device_page::TakeInitial;

namespace {

// Milliseconds: the one-time reads are given the delay, while class D and the player are given a
// repeat period each.
constexpr int kFirstReadDelayMs = 3000;
constexpr int kClassDPeriodMs = 5000;
constexpr int kPlayerPeriodMs = 8000;

DeviceSshValues v2SshValues()
{
    DeviceSshValues values;
    values.saveCommand = QStringLiteral("tarnp_info -u ");
    values.failureText = QStringLiteral("SSH Exception");
    values.logsCommand = false;
    values.outputLogPrefix = QStringLiteral("123213 ");
    values.clockLogPrefix = QString(); // the output alone
    values.printButtons = { { QStringLiteral("In nhãn"), 1 } };
    return values;
}

} // namespace

TarnV2Page::TarnV2Page(QWidget* parent)
    : DevicePageSkeleton(parent)
    , m_bloc(BlocProvider<BlocTarnV2>::of(parent))
{
    setObjectName(QStringLiteral("TarnV2Page"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette_colors::white);
    setPalette(pal);
    setAutoFillBackground(true);

    QVBoxLayout* column = scrollColumn();
    column->setContentsMargins(20, 10, 20, 20);
    // The gaps between the regions are the page's own.
    column->setSpacing(0);

    // If the settings cannot be read, m_setting keeps its initial values; the address row replaces
    // it later through its callback.
    if (const AppSetting* record = SettingRecord::instance().readable())
        m_setting = *record;
    SettingRecord::instance().followProcessWide(this);
    column->addWidget(titleRow(QStringLiteral("tarn-v2"), std::nullopt, {}, olderTitleLook));
    // Without a provider above the parent the page stays a bare title row. The handlers set up
    // below this point can therefore use m_bloc and m_ssh without checking them.
    if (!m_bloc)
        return;
    BlocTarnV2& bloc = *m_bloc;
    m_ssh = new DeviceSshSession(v2SshValues(), bloc, this);
    // Leaving the page ends both connections it may have opened, the SSH session and the MQTT
    // client.
    connect(this, &DevicePageSkeleton::left, m_ssh, &DeviceSshSession::close);
    connect(this, &DevicePageSkeleton::left, this, [this] { m_bloc->disconnectMqtt(); });
    // Every text passed to sinkMessage on this page, such as a refusal or a failed command, is
    // shown through this listener.
    bloc.streamMessage().listen(this, [this](const QString& text) { util::toastSlideFromRight(this, text); });
    // The last state is kept so that takeInfo and the address row can ask for it at any moment
    // instead of waiting for the stream.
    bloc.streamMqttStatus().listen(this, [this](int state) { m_mqttState = state; });

    column->addWidget(settingsRow());
    column->addSpacing(15);
    column->addWidget(infoRow());
    column->addSpacing(5);
    column->addWidget(device_page::ioStrip(
        bloc.streamIoct(), [this](int addr, int command) { m_bloc->ioctControl(addr, command); }));
    column->addSpacing(5);
    // Besides drawing the line, this keeps the mid that the stop tile later passes to stopShow.
    column->addWidget(
        device_page::midPlayingLine(bloc.streamMidPlaying(), [this](qint64 mid) { m_midPlaying = mid; }));
    column->addSpacing(10);
    column->addWidget(steps());
    column->addStretch();

    // Info, status, about and GSM are requested once together; after that they are read again only
    // on demand. Class D and the player are the two that repeat.
    startReads(kFirstReadDelayMs,
        [this] {
            m_bloc->getDeviceInfo();
            m_bloc->getDeviceStatus();
            m_bloc->getDeviceAbout();
            m_bloc->getGsm();
        },
        { { kClassDPeriodMs, [this] { m_bloc->getDeviceClassD(); } },
            { kPlayerPeriodMs, [this] { m_bloc->getPlayer(); } } });
}

QWidget* TarnV2Page::settingsRow()
{
    // The edited record replaces m_setting as a whole. The tiles read m_setting when tapped, so a
    // change applies to the next tap without rebuilding the page.
    return device_page::addressSettingsRow(
        m_bloc->streamMqttStatus(), [this](const AppSetting& record) { m_setting = record; },
        [this] { return m_mqttState; }, device_page::olderAddressLook);
}

// Takes each info record before it serves as the base for edits, and starts what depends on it:
// the I/O read and the MQTT connection.
void TarnV2Page::takeInfo(const DeviceInfo& record)
{
    // A default record is a placeholder: it holds no device settings to write back.
    if (record == GlobalVariable::v2InfoDefault())
        m_info.reset();
    else
        m_info = record;
    // A record can still arrive after the page was left. It is kept, but it must not start new
    // requests or reopen the MQTT connection that leaving has just closed.
    if (hasLeft())
        return;
    // An iot of 1 or 2, as the panel's tiles set it, gives the label the other model name and
    // loads the state for the I/O strip; 0 and -1 do neither.
    if (record.iot != 0 && record.iot != -1) {
        m_model = QStringLiteral("VIREL-CT");
        m_bloc->getIoct();
    }
    // Connects only if takeBroker returns true for this record's broker, judged with the last
    // known MQTT state.
    if (DeviceMqttConnection::takeBroker(record.mqttServer, record.mqttPort, m_mqttState))
        m_bloc->connectMqtt();
}

QWidget* TarnV2Page::infoRow()
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // This stretch and the one at the end of the row keep the three columns centred.
    row->addStretch();
    BlocTarnV2& bloc = *m_bloc;

    auto* left = new QWidget;
    left->setFixedWidth(250);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->addWidget(recordBox<DeviceInfo>(
        bloc.streamDeviceInfo(), GlobalVariable::v2InfoDefault(),
        [this](const DeviceInfo& r) { takeInfo(r); },
        [this](const DeviceInfo& r) {
            // The pointer leads into the optional itself and is good only until takeInfo next
            // changes it. The panel therefore gets a function to call at each tap, not the
            // pointer.
            return device_info::wDeviceInfo(r, *m_bloc, [this] { return m_info ? &*m_info : nullptr; });
        }));
    // The empty callback means the page keeps no copy of this record; it is only drawn.
    leftColumn->addWidget(
        recordBox<DeviceClassD>(bloc.streamDeviceClassD(), GlobalVariable::v2ClassDDefault(), {},
            [this](const DeviceClassD& r) { return device_info::wDeviceClassD(r, *m_bloc); }));
    leftColumn->addStretch();
    row->addWidget(left, 0, Qt::AlignTop);
    row->addSpacing(10);

    auto* middle = new QWidget;
    middle->setFixedWidth(450);
    auto* middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    middleColumn->addWidget(recordBox<DeviceStatus>(
        bloc.streamDeviceStatus(), GlobalVariable::v2StatusDefault(),
        [this](
            const DeviceStatus& r) { takeDeviceRecord(m_lastStatus, r, GlobalVariable::v2StatusDefault()); },
        [this](const DeviceStatus& r) { return device_info::wDeviceStatus(r, *m_bloc); }, 0,
        // The placeholder is no status: step 3 must not take it for a card that is in order.
        TakeInitial::No));
    middleColumn->addWidget(recordBox<DeviceAbout>(bloc.streamDeviceAbout(), GlobalVariable::v2AboutDefault(),
        {}, [this](const DeviceAbout& r) { return device_info::wDeviceAbout(r, *m_bloc); }));
    middleColumn->addWidget(recordBox<DeviceGsm>(
        bloc.streamDeviceGsm(), GlobalVariable::v2GsmDefault(),
        [this](const DeviceGsm& r) { m_imsi = r.imsi; },
        [this](const DeviceGsm& r) {
            return device_page::gsmBlock(r, device_page::GsmHeading::V2Gateway, [this] {
                m_bloc->getGsm();
                m_bloc->sinkDeviceGsm(GlobalVariable::v2GsmDefault());
            });
        }));
    middleColumn->addStretch();
    row->addWidget(middle, 0, Qt::AlignTop);
    row->addSpacing(10);
    row->addWidget(toolsColumn(), 0, Qt::AlignVCenter);
    row->addStretch();
    return box;
}

void TarnV2Page::writeHeld(const std::function<void(DeviceInfo&)>& change)
{
    // The namespace is required, as the plain name would find this member function and not the
    // template. The change is made inside m_info, so the held record already has the new value
    // before the device answers.
    device_info::writeHeld(m_info ? &*m_info : nullptr, *m_bloc, change);
}

QWidget* TarnV2Page::toolsColumn()
{
    // The link and SIM buttons each set one field of the held record: txtype 0 is ethernet and 1
    // mobile, sim 0 is psim and 1 esim. With no record held they only show a message. The
    // streamback addresses are passed as functions, so they are read when needed.
    return device_page::toolsColumn(
        {
            { QStringLiteral("set time"), [this] { m_bloc->setDeviceAdminSetTime(); } },
            { QStringLiteral("ssh"),
                [this] {
                    m_ssh->initTerminalSSH(GlobalVariable::deviceAddress);
                    ssh_dialogs::dialogConnectSshAndHwClock(this, m_ssh, *m_bloc);
                } },
            { QStringLiteral("ethernet"), [this] { writeHeld([](DeviceInfo& i) { i.txtype = 0; }); } },
            { QStringLiteral("mobile"), [this] { writeHeld([](DeviceInfo& i) { i.txtype = 1; }); } },
            { QStringLiteral("psim"), [this] { writeHeld([](DeviceInfo& i) { i.sim = 0; }); } },
            { QStringLiteral("esim"), [this] { writeHeld([](DeviceInfo& i) { i.sim = 1; }); } },
        },
        [] { return GlobalVariable::currentStreambackUrl; }, [this] { return m_setting.streamback_url; },
        [this](const QString& url) { m_bloc->runProcessCli(url); });
}

void TarnV2Page::pushDefaults()
{
    // Once delivered, this record makes takeInfo clear m_info, after which writeHeld, deviceId and
    // printLabel find no device until the next real read.
    m_bloc->sinkDeviceInfo(GlobalVariable::v2InfoDefault());
    m_bloc->sinkDeviceStatus(GlobalVariable::v2StatusDefault());
    m_bloc->sinkDeviceAbout(GlobalVariable::v2AboutDefault());
    m_bloc->sinkDeviceGsm(GlobalVariable::v2GsmDefault());
    m_bloc->sinkDeviceClassD(GlobalVariable::v2ClassDDefault());
}

// The held device's id, when it is one the MQTT commands can carry; empty otherwise.
QString TarnV2Page::deviceId() const
{
    // With no record held the id is empty, and so is the result whatever the check says. Callers
    // test for empty before they publish.
    const QString id = m_info ? m_info->tarnId : QString();
    return mqtt_device_command::isDeviceId(id) ? id : QString();
}

void TarnV2Page::command(const std::function<bool()>& publish, const QString& failureText, bool withReason)
{
    // MqttError is caught here because these calls run inside tap handlers, and Qt does not
    // support exceptions leaving a slot. Other exception types pass through.
    try {
        // The returned bool is ignored; only a thrown MqttError counts as a failure.
        publish();
    } catch (const MqttError& e) {
        // There are three outcomes: an empty text only logs the reason, "streamback error" is
        // shown alone, and "fm error " is shown with the reason appended, which is why it ends in
        // a space.
        if (failureText.isEmpty())
            debugLog(e.text());
        else
            m_bloc->sinkMessage(withReason ? failureText + e.text() : failureText);
    }
}

void TarnV2Page::stepThree()
{
    // A missing status is passed as nullopt, so it stays distinct from an empty sd text. The
    // second argument is true only for a held record with sim 1. An empty answer means the step
    // may go on.
    const QString refusal = ::stepThreeRefusal(
        m_lastStatus ? std::optional<QString>(m_lastStatus->sd) : std::nullopt, m_info && m_info->sim == 1);
    if (!refusal.isEmpty()) {
        m_bloc->sinkMessage(refusal);
        return;
    }
    m_bloc->sinkBtnStep(3);
    // The tester's name is fetched when the dialog asks for it, so a later edit counts. The number
    // passed to the print callback is ignored, and every print goes through printLabel.
    ssh_dialogs::dialogConnectSshAndSaveInfo(
        this, m_ssh, *m_bloc, { [this] { return m_setting.tester; }, [this](int) { printLabel(); } });
    // Begun only after the dialog has been set up on the same session, the reverse of the order
    // used by the "ssh" tool button.
    m_ssh->initTerminalSSH(GlobalVariable::deviceAddress);
}

void TarnV2Page::printLabel()
{
    // All five values are required, and one message covers every gap: a vCode of 0 or an empty
    // print address stops the print just as an empty imsi does.
    if (!m_info || m_info->tarnId.isEmpty() || m_info->vCode == 0 || m_imsi.isEmpty()
        || m_setting.print_url.isEmpty()) {
        m_bloc->sinkMessage(QStringLiteral("tarnid, vcode, imsi trống"));
        return;
    }
    m_bloc->sinkBtnStep(4);
    (void)m_bloc->printInformation(m_info->tarnId, QString::number(m_info->vCode), m_imsi,
        m_setting.print_url, GlobalVariable::deviceAddress, m_model);
}

QWidget* TarnV2Page::steps()
{
    using device_page::ChoiceTile;
    device_page::StepsRowPlan plan;
    // The held record is written first, with ethernet and eSIM, and the defaults follow; the other
    // way round relies on their delivery being delayed.
    plan.one = { QStringLiteral("Bước 1"), QStringLiteral("Chuyển\nethernet/eSim"), 1, [this] {
                    m_bloc->sinkBtnStep(1);
                    writeHeld([](DeviceInfo& i) {
                        i.txtype = 0;
                        i.sim = 1;
                    });
                    pushDefaults();
                } };
    plan.three
        = { QStringLiteral("Bước 3"), QStringLiteral("Lưu thông tin\n/In nhãn"), 3, [this] { stepThree(); } };
    plan.four = { QStringLiteral("Bước 4"), QStringLiteral("Reset\nDefault"), 4, [this] {
                     pushDefaults();
                     m_bloc->sinkBtnStep(4);
                     // The record held before the tap: the defaults arrive after it.
                     writeHeld([](DeviceInfo& i) {
                         i.txtype = 1;
                         i.sim = 1;
                     });
                     // Replaces the model name that takeInfo may have set from the previous
                     // device, so the next label does not carry it over.
                     m_model = QStringLiteral("VIREL");
                 } };
    // Every tile drawn by the page: the header never shows the current step.
    for (device_page::StepTile* tile : { &plan.one, &plan.three, &plan.four })
        tile->look = ButtonStep::olderLook();
    plan.stepTwoWidth = 300;
    plan.stepTwoHeight = 80;
    plan.stepTwoOlderLook = true;
    plan.stepTwoCurrent = [](int) { return false; };

    // Builds the action for one tile: 0 is sent by "Bật" and 2 by "Tắt". The inner function copies
    // the number, while the address and password are put together at the tap from the settings of
    // that moment.
    const auto streamback = [this](int cmd) {
        return [this, cmd] {
            const QString url = streamback::withSourcePassword(
                m_setting.streamback_url, m_setting.credential(Credential::IcecastSourcePassword));
            // Capturing `url` by reference is fine because command() runs the function before it
            // returns.
            command([&] { return m_bloc->streamBack(url, m_setting.streamback_duration, deviceId(), cmd); },
                QStringLiteral("streamback error"), false);
        };
    };
    // Gives the reason the tile cannot run, or an empty string when address, device id and
    // duration are all present.
    const auto needsStreamback = [this] {
        return m_setting.streamback_url.isEmpty() || deviceId().isEmpty()
                || m_setting.streamback_duration == 0
            ? QStringLiteral("streamback error")
            : QString();
    };
    // The condition is left empty and the check sits in the action, so with a mid of 0 a tap does
    // nothing at all: no step change, no message and no stopShow.
    ChoiceTile stop { QStringLiteral("Dừng"), 24, {}, [this] {
                         if (m_midPlaying == 0)
                             return;
                         m_bloc->sinkBtnStep(24);
                         m_bloc->stopShow(m_midPlaying);
                     } };
    // Set because the action pushes step 24 itself, and only after its own check has passed.
    stop.actionPushes = true;
    ChoiceTile fm { QStringLiteral("FM"), 25,
        [this] {
            // Frequency, device id and duration must all be set; a zero in either number counts as
            // not filled in.
            return m_setting.fm_freq == 0 || deviceId().isEmpty() || m_setting.fm_duration == 0
                ? QStringLiteral("fm emty")
                : QString();
        },
        [this] {
            m_bloc->sinkBtnStep(25);
            command(
                [this] { return m_bloc->playShowFM(m_setting.fm_duration, deviceId(), m_setting.fm_freq); },
                QStringLiteral("fm error "), true);
        } };
    fm.actionPushes = true;
    plan.stepTwo = {
        { QStringLiteral("streamback"), 100,
            { { QStringLiteral("Bật"), 21, needsStreamback, streamback(0) },
                { QStringLiteral("Tắt"), 22, needsStreamback, streamback(2) } },
            true },
        { QStringLiteral("bản tin"), 200,
            {
                { QStringLiteral("Phát"), 23,
                    [this] {
                        return deviceId().isEmpty() || m_setting.file_server_path.isEmpty()
                                || m_setting.file_crc == 0 || m_setting.file_size == 0
                            ? QStringLiteral("ID, file-url empty")
                            : QString();
                    },
                    [this] {
                        // The empty failure text means an MQTT error here goes only to the debug
                        // log and no toast appears.
                        command(
                            [this] {
                                return m_bloc->playShowEmergency(deviceId(), m_setting.file_server_path,
                                    m_setting.file_crc, m_setting.file_size);
                            },
                            QString(), false);
                    } },
                stop,
                fm,
                { QStringLiteral("Xóa"), 26,
                    [this] {
                        return deviceId().isEmpty() || m_setting.streamback_url.isEmpty()
                                || m_setting.streamback_duration == 0
                            ? QStringLiteral("delete all emty")
                            : QString();
                    },
                    [this] {
                        const QString url = streamback::withSourcePassword(m_setting.streamback_url,
                            m_setting.credential(Credential::IcecastSourcePassword));
                        // The reason is appended to this text, giving "delete all " followed by
                        // the MQTT error.
                        command(
                            [&] { return m_bloc->deleteAll(deviceId(), url, m_setting.streamback_duration); },
                            QStringLiteral("delete all "), true);
                    } },
            } },
    };
    // The plan is moved out and its callbacks run long after this function returns. They hold only
    // `this` and copied values, and new ones must not capture locals of this function by
    // reference.
    return device_page::stepsRow(
        m_bloc->streamBtnStep(), [this](int step) { m_bloc->sinkBtnStep(step); },
        [this](const QString& text) { m_bloc->sinkMessage(text); }, std::move(plan));
}
