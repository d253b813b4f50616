/*
 * Draws the shared body of a v3-family test page and ties it to the bloc. build() takes the stored
 * settings, stacks the title, settings row, three columns, io strip, player line and step tiles in
 * one scrolling column, and starts the reads last. Records from the bloc's streams redraw their
 * boxes, and several are also taken into m_state. Buttons and tiles combine m_state with m_setting
 * at the moment of the tap and send the result through the bloc, in several cases after a check
 * that returns a refusal text.
 */
#include "page/v3_family/v3_family_page_body.h"

#include "entity/default_records.h"
#include "page/device_page/component/device_panels.h"
#include "page/device_page/component/ssh_dialogs.h"
#include "page/device_page/record_box.h"
#include "page/device_page/regions.h"
#include "page/device_page/steps_row.h"
#include "platform/debug_log.h"
#include "platform/streamback_url.h"
#include "utils/global_variable.h"
#include "utils/setting_record.h"
#include "utils/util.h"
#include "widgets/buttons.h"
#include "widgets/palette_colors.h"
#include "widgets/toast.h"

#include <QScrollArea>

using namespace palette_colors;
using device_page::recordBox;
using device_page::TakeInitial;

V3FamilyPageBody::V3FamilyPageBody(
    V3FamilyBlocCore* bloc, const V3FamilyDescriptor& descriptor, V3FamilyLayout layout, QWidget* parent)
    : DevicePageSkeleton(parent)
    , m_bloc(bloc)
    , m_descriptor(descriptor)
    , m_layout(std::move(layout))
    , m_state(descriptor)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, white);
    setPalette(pal);
    setAutoFillBackground(true);
}

void V3FamilyPageBody::build(V3FamilyParts parts)
{
    // Stored first, because the settings row, the columns and the steps read m_parts while they
    // are drawn.
    m_parts = std::move(parts);
    m_column = scrollColumn();
    // Room below the steps row, so it never meets the window's edge; a smaller window scrolls.
    m_column->setContentsMargins(20, 10, 20, 20);
    // The gaps between the regions are the page's own.
    m_column->setSpacing(0);

    // The device the reads go to is the one of the settings record when the page opens; a page
    // that follows the settings keeps the process-wide address and streamback URL with them.
    takeSetting();
    if (m_layout.followSettings)
        SettingRecord::instance().followProcessWide(this);
    else
        SettingRecord::instance().copyProcessWide();
    std::vector<QWidget*> extras;
    for (const auto& extra : m_parts.titleExtras)
        extras.push_back(extra());
    m_column->addWidget(titleRow(m_layout.title,
        m_layout.titleShowsTester ? std::optional<QString>(m_setting.tester) : std::nullopt,
        std::move(extras), m_layout.titleLook));
    // Without a bloc the page is just its title row: no region has a stream to listen to, and no
    // read starts.
    if (!m_bloc)
        return;
    V3FamilyBlocCore& bloc = *m_bloc;
    // The page's SSH link to the device; it ends when the page leaves.
    m_ssh = new DeviceSshSession(m_descriptor.ssh, bloc, this);
    connect(this, &DevicePageSkeleton::left, m_ssh, &DeviceSshSession::close);

    // Every text of the bloc's message stream shows as a toast while this page lives.
    bloc.streamMessage().listen(this, [this](const QString& text) { util::toastSlideFromRight(this, text); });

    QWidget* settings = settingsRow();
    // The device's address stays readable while a message shows.
    Toast::keepClearOf(settings);
    m_column->addWidget(settings);
    if (m_layout.internetLine)
        m_column->addWidget(device_page::internetLine(bloc.streamInternet()));
    m_column->addSpacing(15);
    // Equal stretches on both sides keep the three columns centred, and AlignTop keeps the shorter
    // ones at the top of the row.
    auto* main = new QHBoxLayout;
    main->setSpacing(0);
    main->addStretch();
    main->addWidget(infoColumn(), 0, Qt::AlignTop);
    main->addSpacing(10);
    main->addWidget(statusColumn(), 0, Qt::AlignTop);
    main->addSpacing(10);
    main->addWidget(toolsColumn(), 0, Qt::AlignTop);
    main->addStretch();
    m_column->addLayout(main);
    m_column->addSpacing(5);
    m_column->addWidget(device_page::ioStrip(
        bloc.streamIoct(), [this](int addr, int command) { m_bloc->ioctControl(addr, command); }));
    m_column->addSpacing(m_layout.playerGap);
    if (m_parts.playerLine)
        m_column->addWidget(m_parts.playerLine());
    m_column->addSpacing(10);
    m_column->addWidget(steps());
    m_column->addStretch();

    std::vector<Poll> polls;
    if (m_descriptor.pollClassD)
        polls.push_back({ m_descriptor.pollPeriodMs, [this] { m_bloc->getDeviceClassD(); } });
    if (m_descriptor.pollPlayer)
        polls.push_back({ m_descriptor.pollPeriodMs, [this] { m_bloc->getPlayer(); } });
    if (m_descriptor.pollInternet)
        polls.push_back({ m_descriptor.pollPeriodMs, [this] { m_bloc->checkInternet(); } });
    // Comes after the regions are drawn, so their boxes already listen when replies arrive. The io
    // state is not among the first reads: infoColumn() asks for it once a settings record calls
    // for it.
    startReads(
        m_descriptor.firstReadDelayMs,
        [this] {
            m_bloc->getDeviceInfo();
            m_bloc->getDeviceStatus();
            m_bloc->getDeviceAbout();
            m_bloc->getGsm();
            m_bloc->getDeviceSettings();
        },
        polls);
}

void V3FamilyPageBody::dialogConnectSshAndHwClock()
{
    // The session is started before the dialog here; for the save dialog, step 3 makes the same
    // call after opening it.
    m_ssh->initTerminalSSH(m_bloc->links().deviceAddress());
    ssh_dialogs::dialogConnectSshAndHwClock(this, m_ssh, *m_bloc);
}

void V3FamilyPageBody::dialogConnectSshAndSaveInfo()
{
    // The tester is handed over as a function, so a call to it gives the name held at that moment,
    // not the one from when the dialog opened.
    ssh_dialogs::dialogConnectSshAndSaveInfo(this, m_ssh, *m_bloc,
        { [this] { return m_setting.tester; }, [this](int count) { printLabels(count); } });
}

// Returns the text to show when something is missing, and an empty string when the send may go
// ahead; for example, a known tarnId with an empty file_server_path gives "ID, file-url empty".
QString V3FamilyPageBody::needsIdAndFile() const
{
    if (m_state.tarnId.isEmpty() || m_setting.file_server_path.isEmpty())
        return QStringLiteral("ID, file-url empty");
    return QString();
}

QString V3FamilyPageBody::needsIdAndFm() const
{
    if (m_state.tarnId.isEmpty() || m_setting.fm_freq == 0)
        return QStringLiteral("tarnId, fmFreq empty");
    return QString();
}

QString V3FamilyPageBody::needsStreamback() const
{
    // Guards stopping as well as starting, as both tiles of streambackGroup() and the status
    // column's row use it; a duration of 0 counts as missing.
    if (m_setting.streamback_url.isEmpty() || m_state.tarnId.isEmpty() || m_setting.streamback_duration == 0)
        return QStringLiteral("streamback error");
    return QString();
}

void V3FamilyPageBody::sendTestFileShow()
{
    // Passes no action or version, unlike the shows of versionedShowsGroup(), and checks nothing
    // itself: needsIdAndFile() has to be asked first.
    m_bloc->sendShowAudio({ m_state.tarnId, m_setting.file_server_path, m_setting.file_crc,
        m_setting.file_size, m_setting.file_duration });
}

void V3FamilyPageBody::startStreamback(int cmd)
{
    // The device streams to the source URL, so the command carries the source password.
    const QString sourceUrl = streamback::withSourcePassword(
        m_setting.streamback_url, m_setting.credential(Credential::IcecastSourcePassword));
    // cmd is 0 from the "Bật" (on) tile and 2 from "Tắt" (off). The password goes only into this
    // local URL; m_setting keeps the URL as stored.
    m_bloc->streamBack({ m_state.tarnId, sourceUrl, m_setting.streamback_duration, cmd });
}

device_page::StepTwoGroup V3FamilyPageBody::streambackGroup(int width)
{
    using device_page::ChoiceTile;
    auto check = [this] { return needsStreamback(); };
    return { QStringLiteral("streamback"), width,
        { ChoiceTile { QStringLiteral("Bật"), 21, check, [this] { startStreamback(0); } },
            ChoiceTile { QStringLiteral("Tắt"), 22, check, [this] { startStreamback(2); } } } };
}

device_page::StepTwoGroup V3FamilyPageBody::versionedShowsGroup(int width)
{
    using device_page::ChoiceTile;
    auto needsFile = [this] { return needsIdAndFile(); };
    // One audio test show with `action` (1 play, 16 stop, 4 delete) at `version`.
    auto audioShow = [this](int action, int version) {
        m_bloc->sendShowAudio({ m_state.tarnId, m_setting.file_server_path, m_setting.file_crc,
            m_setting.file_size, m_setting.file_duration, action, version });
    };
    auto fmShow = [this](int action, int version) {
        m_bloc->sendShowFM({ m_state.tarnId, m_setting.fm_freq, action, version });
    };
    return { QStringLiteral("bản tin"), width,
        {
            ChoiceTile { QStringLiteral("Phát"), 23, needsFile,
                [this, audioShow] { sendVersioned([&](int v) { audioShow(1, v); }); } },
            ChoiceTile { QStringLiteral("Dừng"), 24, needsFile,
                [this, audioShow] { sendVersioned([&](int v) { audioShow(16, v); }); } },
            ChoiceTile { QStringLiteral("FM"), 25, [this] { return needsIdAndFm(); },
                [this, fmShow] { sendVersioned([&](int v) { fmShow(1, v); }); } },
            ChoiceTile { QStringLiteral("Xóa"), 26, needsFile,
                [this, audioShow, fmShow] {
                    // Both deletes carry one version: with m_showVersion at 7, the audio and the
                    // FM delete go out as 7 and the next tap sends 8. Capturing by reference works
                    // because sendVersioned() calls the function before it returns.
                    sendVersioned([&](int v) {
                        audioShow(4, v);
                        fmShow(4, v);
                    });
                } },
        } };
}

void V3FamilyPageBody::sendVersioned(const std::function<void(int version)>& send)
{
    // Counted up only after the send, so everything one call sends shares a number. No result is
    // looked at, so the number moves on even if the device never acts on the show.
    send(m_showVersion);
    ++m_showVersion;
}

// A print button: the labels of the device read last, when its id, code and IMSI and the print
// service are known.
void V3FamilyPageBody::printLabels(int count)
{
    const V3PageState& held = m_state;
    if (held.tarnId.isEmpty() || held.vCode.isEmpty() || held.imsi.isEmpty()
        || m_setting.print_url.isEmpty()) {
        m_bloc->sinkMessage(QStringLiteral("tarnid, vcode, imsi trống"));
        return;
    }
    (void)m_bloc->printInformation(held.tarnId, held.vCode, held.imsi, m_setting.print_url,
        m_bloc->links().deviceAddress(), held.model, count);
}

// The stored settings record into the page; an unreadable record leaves the last one in place.
bool V3FamilyPageBody::takeSetting()
{
    const AppSetting* record = SettingRecord::instance().readable();
    if (!record)
        return false;
    // A copy, so the functions that captured this page read the new values at their next call
    // without being made again.
    m_setting = *record;
    return true;
}

// The settings row, drawn anew at every change of the stored settings on a page that follows
// them, so the address and what the tiles send follow the stored record.
QWidget* V3FamilyPageBody::settingsRow()
{
    // The box stays and only its content is replaced, since build() hands this very widget to the
    // toast as the area to keep clear of.
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setAlignment(Qt::AlignCenter);
    auto draw = [this, row] {
        clearLayout(row);
        if (m_parts.settingsRow)
            m_parts.settingsRow(row, m_setting);
        else
            row->addWidget(device_page::addressLine(m_bloc->streamMqttStatus(), m_setting.device_ip));
    };
    draw();
    if (!m_layout.followSettings)
        return box;
    // box is the context object, so the connection ends with it. takeSetting() runs first: the
    // tester and the row are drawn from m_setting, and after an unreadable record both stay as
    // they were.
    QObject::connect(&SettingRecord::instance(), &SettingRecord::changed, box, [this, draw] {
        if (!takeSetting())
            return;
        showTester(m_setting.tester);
        draw();
    });
    return box;
}

QWidget* V3FamilyPageBody::infoColumn()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    if (m_parts.identityBox)
        column->addWidget(m_parts.identityBox());
    const int width = m_layout.infoWidth;
    column->addWidget(recordBox<V3Setting>(
        m_bloc->streamDeviceSettings(), GlobalVariable::v3SettingDefault(),
        [this](const V3Setting& record) {
            // The io state is read when takeSettings() returns true. A record can still arrive
            // while a page that has left fades out, so hasLeft() keeps it from sending a new
            // request.
            if (m_state.takeSettings(record) && !hasLeft())
                m_bloc->getIoct();
        },
        [this](const V3Setting& record) { return device_panels::wV3Setting(record, *m_bloc, m_layout.copy); },
        width));
    // The empty take function means class D records are drawn but not kept in m_state.
    if (m_layout.classDBox)
        column->addWidget(recordBox<V3ClassD>(
            m_bloc->streamDeviceClassD(), GlobalVariable::v3ClassDDefault(), {},
            [this](
                const V3ClassD& record) { return device_panels::wV3ClassD(record, *m_bloc, m_layout.copy); },
            width));
    return box;
}

QWidget* V3FamilyPageBody::statusColumn()
{
    auto* box = new QWidget;
    box->setFixedWidth(m_layout.statusWidth);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(recordBox<V3Status>(
        m_bloc->streamDeviceStatus(), GlobalVariable::v3StatusDefault(),
        [this](const V3Status& record) { m_state.takeStatus(record); },
        [this](const V3Status& record) { return device_panels::wV3Status(record, *m_bloc, m_layout.copy); },
        0,
        // The placeholder is no status: step 3 must not take it for a card that is in order.
        TakeInitial::No));
    column->addWidget(recordBox<V3About>(m_bloc->streamDeviceAbout(), GlobalVariable::v3AboutDefault(), {},
        [this](const V3About& record) { return device_panels::wV3About(record, *m_bloc, m_layout.copy); }));
    // This box is also what hands GSM records to m_state, so a layout without the block neither
    // draws nor takes them here.
    if (const std::optional<device_page::GsmHeading> heading = m_layout.gsmBlock)
        column->addWidget(recordBox<V3Gsm>(
            m_bloc->streamDeviceGsm(), GlobalVariable::v3GsmDefault(),
            [this](const V3Gsm& record) { m_state.takeGsm(record); },
            [this, heading](const V3Gsm& record) {
                return device_page::gsmBlock(record, *heading, [this] { m_bloc->getGsm(); });
            }));
    if (m_layout.statusStreambackRow)
        column->addWidget(device_page::streambackRow(m_bloc->streamBtnStep(), [this](int value, int cmd) {
            // The tapped value is published before the check, so it goes out even when the send is
            // refused; step 3 in steps() checks first instead.
            m_bloc->sinkBtnStep(value);
            const QString refusal = needsStreamback();
            if (!refusal.isEmpty())
                m_bloc->sinkMessage(refusal);
            else
                startStreamback(cmd);
        }));
    return box;
}

QWidget* V3FamilyPageBody::toolsColumn()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const bool pair = m_layout.simPairInOneRow;
    const QColor colour = pair ? blueGrey : withOpacity(blueGrey, 0.6);
    struct Tool {
        QString caption;
        int height;
        std::function<void()> tap;
    };
    // changeSettings() takes the link and the SIM together, so the last two buttons set the link
    // and resend the SIM as m_state holds it at the tap: with sim at 1, "ethernet" sends (0, 1)
    // and "mobile" sends (1, 1). The SIM buttons below do the reverse and resend the link.
    const std::vector<Tool> tools {
        { QStringLiteral("set time"), 40, [this] { m_bloc->setDeviceAdminSetTime(); } },
        { QStringLiteral("ssh"), 40, [this] { dialogConnectSshAndHwClock(); } },
        { QStringLiteral("ethernet"), 40, [this] { m_bloc->changeSettings(0, int(m_state.sim)); } },
        { QStringLiteral("mobile"), 40, [this] { m_bloc->changeSettings(1, int(m_state.sim)); } },
    };
    for (const Tool& tool : tools)
        column->addWidget(new ButtonAction(tool.caption, colour, tool.height, m_layout.toolWidth, tool.tap));
    const std::vector<Tool> sims {
        { QStringLiteral("psim"), 35, [this] { m_bloc->changeSettings(int(m_state.txType), 0); } },
        { QStringLiteral("esim"), 35, [this] { m_bloc->changeSettings(int(m_state.txType), 1); } },
    };
    // Points at the column itself unless the pair shares a row, so one loop serves both cases; two
    // 45 px buttons take 90 of the 100 px that iotFamilyLayout() gives the tools.
    QBoxLayout* simRow = column;
    if (pair) {
        simRow = new QHBoxLayout;
        column->addLayout(simRow);
    }
    for (const Tool& tool : sims)
        simRow->addWidget(
            new ButtonAction(tool.caption, colour, tool.height, pair ? 45 : m_layout.toolWidth, tool.tap));
    for (const auto& extra : m_parts.toolExtras)
        column->addWidget(extra());
    using Place = device_page::BulletinButton::Place;
    // Needs both the layout's button and the part, which V3FamilyPage makes only for a bloc
    // derived from BlocBulletin. The two place checks exclude each other, so the button is added
    // at most once.
    const bool bulletin = m_layout.bulletinButton && m_parts.bulletinTool;
    if (bulletin && m_layout.bulletinButton->place == Place::AboveStreamback)
        column->addWidget(m_parts.bulletinTool());
    // Both URLs are passed as functions, so a later settings change can be picked up without
    // drawing this box again.
    if (m_layout.streambackTools)
        column->addWidget(device_page::streambackTools([] { return GlobalVariable::currentStreambackUrl; },
            [this] { return m_setting.streamback_url; },
            [this](const QString& url) { m_bloc->runProcessCli(url); }));
    if (bulletin && m_layout.bulletinButton->place == Place::BelowStreamback)
        column->addWidget(m_parts.bulletinTool());
    return box;
}

QWidget* V3FamilyPageBody::steps()
{
    using device_page::StepTile;
    V3FamilyBlocCore& bloc = *m_bloc;
    device_page::StepsRowPlan plan;
    // changeSettings(0, 1) makes the "ethernet" and the "esim" choice of the tools column in one
    // call.
    plan.one = StepTile { QStringLiteral("Bước 1"), QStringLiteral("Chuyển\nethernet/eSim"), 1, [this] {
                             m_bloc->sinkBtnStep(1);
                             m_bloc->changeSettings(0, 1);
                         } };
    plan.three = StepTile { QStringLiteral("Bước 3"), QStringLiteral("Lưu thông tin\n/In nhãn"), 3, [this] {
                               // Checked before anything changes: on a refusal the current step
                               // stays as it was and no dialog opens.
                               const QString refusal = m_state.stepThreeRefusal();
                               if (!refusal.isEmpty()) {
                                   m_bloc->sinkMessage(refusal);
                                   return;
                               }
                               m_bloc->sinkBtnStep(3);
                               dialogConnectSshAndSaveInfo();
                               m_ssh->initTerminalSSH(m_bloc->links().deviceAddress());
                           } };
    plan.four = StepTile { QStringLiteral("Bước 4"), QStringLiteral("Reset\nmobile-esim"), 4, [this] {
                              // The hook may push the default identity into the bloc's stream, and
                              // the identity box takes that record into m_state, so the hook comes
                              // before forgetDevice(). changeSettings(1, 1) then selects mobile
                              // and esim.
                              if (m_parts.beforeStepFour)
                                  m_parts.beforeStepFour();
                              m_state.forgetDevice();
                              m_bloc->sinkBtnStep(4);
                              m_bloc->changeSettings(1, 1);
                          } };
    plan.stepTwoWidth = m_parts.stepTwoWidth;
    plan.stepTwo = m_parts.stepTwo;
    plan.stepTwoCurrent = m_parts.stepTwoCurrent;
    plan.onDraw = [this](int) { debugLog(QStringLiteral(">>> STEP3 ") + m_state.model); };
    // Texts from the row go into the bloc's message stream, which build() shows as toasts, the
    // same way the refusal of step 3 reaches the user.
    return device_page::stepsRow(
        bloc.streamBtnStep(), [this](int step) { m_bloc->sinkBtnStep(step); },
        [this](const QString& text) { m_bloc->sinkMessage(text); }, std::move(plan));
}
