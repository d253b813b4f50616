/*
 * Builds a whole device test page in its constructor and then lets the bloc's streams drive it.
 * The settings record is read first, since the title, the device address and the tiles depend on
 * it; the panels are built next and the reads start last. Arriving records redraw their panel, and
 * some also feed the page state that the step and print checks consult. Taps go the other way,
 * into calls on the bloc, some only after a check of state and settings. A change in the settings
 * store comes in again through takeSetting.
 */
#pragma once

#include "bloc/v3_family/v3_family_bloc.h"
#include "entity/app_setting.h"
#include "entity/default_records.h"
#include "page/v3/component/ssh_dialogs.h"
#include "page/v3/component/v3_panels.h"
#include "page/v3/v3_page_skeleton.h"
#include "platform/deployment_config.h"
#include "platform/store.h"
#include "utils/global_variable.h"
#include "utils/util.h"
#include "widgets/bloc_provider.h"
#include "widgets/buttons.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <tuple>

// The v3-family test page, built from its descriptor and the shared streams of its family
// bloc (a V3FamilyBloc). A family page is this template with its bloc type, its descriptor
// and the few drawing pieces the family draws its own way (the identity panel).
template <class Bloc> class V3FamilyPage : public V3PageSkeleton {
public:
    using Info = typename Bloc::InfoRecord;

    // What a family page supplies. identityDefault serves twice: the identity panel starts from it
    // and, when the descriptor asks for it, step 4 pushes it as the current record. identityPanel
    // must be set, since infoColumn calls it without testing it.
    struct Parts {
        Info identityDefault;
        std::function<QWidget*(const Info&, Bloc&)> identityPanel;
        v3panels::PanelCopy copy = v3panels::PanelCopy::Gateway;
    };

    // The bloc is looked up from parent, not from this page, so the provider has to be reachable
    // from there.
    V3FamilyPage(const V3FamilyDescriptor& descriptor, Parts parts, QWidget* parent)
        : V3PageSkeleton(descriptor, parent)
        , m_bloc(BlocProvider<Bloc>::of(parent))
        , m_parts(std::move(parts))
    {
        state().model = descriptor.startingModel;
        QPalette pal = palette();
        pal.setColor(QPalette::Window, palette_colors::white);
        setPalette(pal);
        setAutoFillBackground(true);

        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        outer->addWidget(scroll);
        auto* content = new QWidget;
        scroll->setWidget(content);
        auto* column = new QVBoxLayout(content);

        // The device the reads go to is the one of the settings record when the page opens.
        takeSetting();
        column->addWidget(titleRow(m_setting.tester));
        // With no bloc the page stays a title row: no panel is built, no read starts and m_ssh
        // remains null. The private builders below use m_bloc without testing it because of this
        // return.
        if (!m_bloc)
            return;
        Bloc& bloc = *m_bloc;
        // The page's SSH link to the device; it ends when the page leaves.
        m_ssh = new V3SshSession(descriptor, bloc, this);
        connect(this, &V3PageSkeleton::left, m_ssh, &V3SshSession::close);

        // Every text of the bloc's message stream shows as a toast while this page lives.
        bloc.streamMessage().listen(
            this, [this](const QString& text) { util::toastSlideFromRight(this, text); });

        column->addWidget(settingsRow());
        column->addWidget(internetLine());
        column->addSpacing(15);
        auto* main = new QHBoxLayout;
        main->addStretch();
        main->addWidget(infoColumn(), 0, Qt::AlignTop);
        main->addSpacing(10);
        main->addWidget(statusColumn(), 0, Qt::AlignTop);
        main->addWidget(toolsColumn(), 0, Qt::AlignVCenter);
        main->addStretch();
        column->addLayout(main);
        column->addSpacing(5);
        column->addWidget(ioStrip());
        column->addSpacing(30);
        column->addWidget(playerLine());
        column->addSpacing(10);
        column->addWidget(stepsRow());
        column->addStretch();

        // Comes after every panel above has been built, so an early answer finds its listener. The
        // io ports are not read here: infoColumn calls getIoct when takeSettings returns true for
        // a settings record.
        startReads({
            [this] {
                m_bloc->getDeviceInfo();
                m_bloc->getDeviceStatus();
                m_bloc->getDeviceAbout();
                m_bloc->getGsm();
                m_bloc->getDeviceSettings();
            },
            [this] { m_bloc->getDeviceClassD(); },
            [this] { m_bloc->getPlayer(); },
            [this] { m_bloc->checkInternet(); },
        });
    }

    Bloc* bloc() const { return m_bloc; }
    V3SshSession* sshSession() const { return m_ssh; }

    // The "ssh" tool: a new session, then the "ssh command" dialog over it.
    void dialogConnectSshAndHwClock()
    {
        // Uses the process-wide address that takeSetting last stored, so a settings change moves
        // the next session to the new device. m_ssh must exist, which holds only on a page that
        // has a bloc.
        m_ssh->initTerminalSSH(GlobalVariable::deviceAddress);
        ssh_dialogs::dialogConnectSshAndHwClock(this, m_ssh, *m_bloc);
    }

    // Step 3's dialog: saving the identity with the tester's name, then the labels.
    void dialogConnectSshAndSaveInfo()
    {
        // The tester is passed as a callable, so the name is the one m_setting holds when the
        // dialog asks for it, not when it opened.
        ssh_dialogs::dialogConnectSshAndSaveInfo(this, descriptor(), m_ssh, *m_bloc,
            { [this] { return m_setting.tester; }, [this](int count) { printLabels(count); } });
    }

private:
    using Family = V3FamilyBloc<typename Bloc::InfoRecord, typename Bloc::PlayerRecord>;
    // A plain upcast: Bloc has to derive from V3FamilyBloc over its own InfoRecord and
    // PlayerRecord, or the template does not compile.
    Family& family() { return *m_bloc; }

    QWidget* toolsColumn()
    {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setAlignment(Qt::AlignCenter);
        const QColor colour = palette_colors::withOpacity(palette_colors::blueGrey, 0.6);
        struct Tool {
            QString caption;
            int height;
            std::function<void()> tap;
        };
        // changeSettings takes the link (ethernet 0, mobile 1) and the SIM (psim 0, esim 1)
        // together, so each of the last four tools changes one and repeats the other from the held
        // state. With sim at 1, "ethernet" sends 0, 1 and keeps the eSIM; with txType at 1, "psim"
        // sends 1, 0 and stays on mobile.
        const std::vector<Tool> tools {
            { QStringLiteral("set time"), 40, [this] { family().setDeviceAdminSetTime(); } },
            { QStringLiteral("ssh"), 40, [this] { dialogConnectSshAndHwClock(); } },
            { QStringLiteral("ethernet"), 40, [this] { family().changeSettings(0, int(state().sim)); } },
            { QStringLiteral("mobile"), 40, [this] { family().changeSettings(1, int(state().sim)); } },
            { QStringLiteral("psim"), 35, [this] { family().changeSettings(int(state().txType), 0); } },
            { QStringLiteral("esim"), 35, [this] { family().changeSettings(int(state().txType), 1); } },
        };
        for (const Tool& tool : tools)
            column->addWidget(new ButtonAction(tool.caption, colour, tool.height, 70, tool.tap));
        return box;
    }

    // One item per io port, its name and an ON/OFF switch; a tap sends 1 to a port at 0 and 0
    // to a port at any other value.
    QWidget* ioStrip()
    {
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setAlignment(Qt::AlignCenter);
        // Redraws the whole strip from one list: the old items are removed first, otherwise each
        // update would append a second set. An empty list hides the box, as the first call below
        // does.
        auto draw = [this, box, row](const QList<Port>& ports) {
            clearLayout(row);
            box->setVisible(!ports.isEmpty());
            for (const Port& port : ports) {
                auto* name = new QLabel(port.name);
                name->setContentsMargins(5, 3, 5, 3);
                name->setStyleSheet(QStringLiteral("background: ")
                    + palette_colors::css(palette_colors::withOpacity(palette_colors::grey, 0.2)));
                row->addWidget(name);
                const bool on = port.value == 1;
                // Copied out of port, which refers into a list that need not exist any more when
                // the button is tapped.
                const qint64 addr = port.addr;
                // The caption and the command test different values. A port at 0 shows OFF and a
                // tap sends 1; at 1 it shows ON and a tap sends 0; at 5 it shows OFF and a tap
                // sends 0.
                const int command = port.value == 0 ? 1 : 0;
                row->addWidget(new ButtonAction(on ? QStringLiteral("ON") : QStringLiteral("OFF"),
                    on ? palette_colors::green : palette_colors::grey, 30, 50,
                    [this, addr, command] { family().ioctControl(int(addr), command); }));
                row->addSpacing(10);
            }
        };
        draw({});
        m_bloc->streamIoct().listen(box, draw);
        return box;
    }

    // The player line: what the device is playing, or that it plays nothing.
    QWidget* playerLine()
    {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setAlignment(Qt::AlignCenter);
        auto* first = new QLabel;
        auto* second = new QLabel;
        for (QLabel* label : { first, second }) {
            label->setAlignment(Qt::AlignCenter);
            QFont font = label->font();
            font.setWeight(QFont::Light);
            font.setPointSize(label == first ? 14 : 12);
            label->setFont(font);
            column->addWidget(label);
        }
        // Takes a pointer so that null can stand for the time before the first record. A record
        // with an empty playlist counts as playing nothing, whatever its audio and fm texts hold.
        auto draw = [first, second](const typename Bloc::PlayerRecord* record) {
            if (!record || record->playlist.isEmpty()) {
                first->setText(QStringLiteral("không phát bản tin"));
                first->setStyleSheet(QStringLiteral("color: ") + palette_colors::css(palette_colors::grey));
                second->hide();
                return;
            }
            const QString red = QStringLiteral("color: ") + palette_colors::css(palette_colors::red);
            first->setText(QStringLiteral("đang phát bản tin: ") + record->audio + QStringLiteral(" fm: ")
                + record->fm + QStringLiteral(" slience: ") + record->silence);
            first->setStyleSheet(red);
            QStringList members;
            // Only the first playlist item is shown, as its JSON members. Strings go in as they
            // are, since dump would wrap them in quotes; other values are dumped. A member a with
            // the text x and a member b with the number 5 give {a: x, b: 5}.
            const OrderedJson item = record->playlist.first().toJson();
            for (auto it = item.begin(); it != item.end(); ++it)
                members << QString::fromStdString(it.key()) + QStringLiteral(": ")
                        + QString::fromStdString(it.value().is_string()
                                ? it.value().template get<std::string>()
                                : it.value().dump());
            second->setText(QLatin1Char('{') + members.join(QStringLiteral(", ")) + QLatin1Char('}'));
            second->setStyleSheet(red);
            second->show();
        };
        draw(nullptr);
        m_bloc->streamPlayer().listen(
            box, [draw](const typename Bloc::PlayerRecord& record) { draw(&record); });
        return box;
    }

    // Ties the four steps to one number, the current step. A tap pushes its number into the bloc,
    // and the tiles are coloured when streamBtnStep reports a step to show; the streamback buttons
    // listen to the same stream and so stay in line with them.
    QWidget* stepsRow()
    {
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(10, 10, 10, 10);
        row->setAlignment(Qt::AlignCenter);
        auto push = [this](int step) { family().sinkBtnStep(step); };
        auto* step1 = new ButtonStep(
            QStringLiteral("Bước 1"), QStringLiteral("Chuyển\nethernet/eSim"),
            [this, push] {
                push(1);
                // The values of the "ethernet" and "esim" tools sent in one call; step 4 sends 1,
                // 1, which is mobile with eSIM.
                family().changeSettings(0, 1);
            },
            0, 1);
        auto* step3 = new ButtonStep(
            QStringLiteral("Bước 3"), QStringLiteral("Lưu thông tin\n/In nhãn"),
            [this, push] {
                // Tested before push: a refused tap leaves the step highlight where it was and
                // opens neither dialog nor session.
                const QString refusal = state().stepThreeRefusal();
                if (!refusal.isEmpty()) {
                    family().sinkMessage(refusal);
                    return;
                }
                push(3);
                dialogConnectSshAndSaveInfo();
                m_ssh->initTerminalSSH(GlobalVariable::deviceAddress);
            },
            0, 3);
        auto* step4 = new ButtonStep(
            QStringLiteral("Bước 4"), QStringLiteral("Reset\nmobile-esim"),
            [this, push] {
                // The default goes out before forgetDevice, so whatever takeIdentity keeps of a
                // default delivered during the push is dropped as well.
                if (descriptor().stepFourPushesDefaultIdentity)
                    family().sinkDeviceInfo(m_parts.identityDefault);
                state().forgetDevice();
                push(4);
                family().changeSettings(1, 1);
            },
            0, 4);

        auto* two = new QWidget;
        two->setFixedSize(descriptor().stepTwoWidth, 110);
        auto* twoColumn = new QVBoxLayout(two);
        twoColumn->setContentsMargins(0, 0, 0, 0);
        twoColumn->setSpacing(0);
        auto* header = new QLabel(QStringLiteral("Bước 2"));
        header->setFixedHeight(30);
        header->setAlignment(Qt::AlignCenter);
        twoColumn->addWidget(header);
        auto* tiles = new QHBoxLayout;
        std::vector<ButtonStepInner*> inner;
        // The range of tile values, for colouring the header. 0 in low means that no tile has been
        // seen yet, so a tile needs a value above 0. Tiles 23, 24, 25 and 26 end with low 23 and
        // high 26: step 24 turns the header green, step 3 turns it blue-grey again.
        int low = 0;
        int high = 0;
        for (const V3FamilyDescriptor::StepTwoTile& tile : descriptor().stepTwoTiles) {
            low = low == 0 ? tile.value : std::min(low, tile.value);
            high = std::max(high, tile.value);
            // tile is copied into the tap, which then no longer depends on the descriptor's list.
            // The push precedes the checks in stepTwo, so a refused tile is still marked as
            // current.
            auto* button = new ButtonStepInner(
                tile.caption,
                [this, push, tile] {
                    push(tile.value);
                    stepTwo(tile);
                },
                0, tile.value);
            inner.push_back(button);
            tiles->addWidget(button);
        }
        twoColumn->addLayout(tiles);

        auto arrow = [] {
            auto* label = new QLabel(QStringLiteral("»"));
            label->setFixedWidth(30);
            label->setAlignment(Qt::AlignCenter);
            return label;
        };
        row->addWidget(step1);
        row->addWidget(arrow());
        row->addWidget(two);
        row->addWidget(arrow());
        row->addWidget(step3);
        row->addWidget(arrow());
        row->addWidget(step4);

        // Captures low, high and inner by value, so it has to be created after the loop that fills
        // them; the widgets are captured as pointers and belong to box.
        auto show = [=, this](int step) {
            debugLog(QStringLiteral(">>> STEP3 ") + state().model);
            for (ButtonStep* tile : { step1, step3, step4 })
                tile->setCurrentStep(step);
            for (ButtonStepInner* tile : inner)
                tile->setCurrentValue(step);
            const bool current = step >= low && step <= high;
            header->setStyleSheet(
                QStringLiteral("color: white; font-size: 14pt; background: %1;"
                               " border-top-left-radius: 5px; border-top-right-radius: 5px;")
                    .arg(palette_colors::css(current ? palette_colors::green : palette_colors::blueGrey)));
        };
        show(0);
        family().streamBtnStep().listen(box, show);
        return box;
    }

    // A print button: the labels of the device read last, when its id, code and IMSI and the
    // print service are known.
    void printLabels(int count)
    {
        // One text serves four conditions: an empty print_url also gives the message about id,
        // code and IMSI.
        const V3PageState& held = state();
        if (held.tarnId.isEmpty() || held.vCode.isEmpty() || held.imsi.isEmpty()
            || m_setting.print_url.isEmpty()) {
            family().sinkMessage(QStringLiteral("tarnid, vcode, imsi trống"));
            return;
        }
        (void)m_bloc->printInformation(held.tarnId, held.vCode, held.imsi, m_setting.print_url,
            GlobalVariable::deviceAddress, held.model, count);
    }

    // Tests the tile's requirement first, then runs its action. Any requirement other than
    // DeviceIdAndFile is tested as id plus FM frequency, so a further kind needs its own branch
    // here. A frequency of 0 counts as not set.
    void stepTwo(const V3FamilyDescriptor::StepTwoTile& tile)
    {
        using D = V3FamilyDescriptor;
        const QString& id = state().tarnId;
        const bool met = tile.requirement == D::Requirement::DeviceIdAndFile
            ? !id.isEmpty() && !m_setting.file_server_path.isEmpty()
            : !id.isEmpty() && m_setting.fm_freq != 0;
        if (!met) {
            family().sinkMessage(tile.refusal);
            return;
        }
        switch (tile.action) {
        case D::TileAction::PlayAudio:
            family().sendShowAudio({ id, m_setting.file_server_path, m_setting.file_crc, m_setting.file_size,
                m_setting.file_duration });
            break;
        case D::TileAction::PlayFm:
            family().sendShowFM({ id, m_setting.fm_freq });
            break;
        // The two deletes use the same call and differ only in the number, 33333 for audio and
        // 11111 for FM.
        case D::TileAction::DeleteAudio:
            m_bloc->deleteAllMedia(33333);
            break;
        case D::TileAction::DeleteFm:
            m_bloc->deleteAllMedia(11111);
            break;
        case D::TileAction::StopAudio:
            break;
        }
    }

    // Reads the stored settings record into the page and the process-wide device values; an
    // unreadable record leaves the last one in place.
    bool takeSetting()
    {
        try {
            // A store with no record and a load that throws both end in false with m_setting and
            // the globals untouched, since they are assigned only once load has returned a value.
            // settingsRow uses the false to skip a redraw.
            if (const std::optional<AppSetting> setting = app_setting::load()) {
                m_setting = *setting;
                GlobalVariable::deviceAddress = m_setting.device_ip;
                GlobalVariable::currentStreambackUrl = m_setting.streamback_url;
                return true;
            }
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("settings record unreadable: ") + QString::fromUtf8(error.what()));
        }
        return false;
    }

    // The settings row, drawn anew from the store at every change of the settings box, so the
    // address, the presets and the values the tiles send follow the stored record.
    QWidget* settingsRow()
    {
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setAlignment(Qt::AlignCenter);
        drawSettingsRow(row);
        try {
            // box is the connection's context, so the slot stops with the row it draws into. If
            // boxSetting throws StoreError, the row keeps its first drawing and no longer follows
            // the store.
            QObject::connect(GlobalVariable::boxSetting(), &Box::changed, box, [this, row] {
                if (!takeSetting())
                    return;
                showTester(m_setting.tester);
                drawSettingsRow(row);
            });
        } catch (const StoreError& error) {
            debugLog(QString::fromUtf8(error.what()));
        }
        return box;
    }

    // The device address and, on a bloc that writes connection presets with the settings'
    // server 1, the "QLF" (operator IoT platform) and "DVK" (own server) presets.
    void drawSettingsRow(QHBoxLayout* row)
    {
        // Called again on every stored change, so the previous address and buttons must go first.
        clearLayout(row);
        auto* address = new QLabel(m_setting.device_ip);
        QFont font = address->font();
        font.setPointSize(20);
        font.setWeight(QFont::ExtraLight);
        address->setFont(font);
        row->addWidget(address);
        // Decided at compile time: for a bloc type with no such changeConnectInfo the preset block
        // is discarded and the template still compiles. For the others the descriptor and server 1
        // decide at run time.
        if constexpr (requires(Bloc & b) {
                          b.changeConnectInfo(QString(), QString(), 0, 0, QString(), QString());
                      }) {
            if (descriptor().settingsRow == V3FamilyDescriptor::SettingsRow::AddressWithPresets
                && m_setting.server == 1) {
                // QUrl yields a host only when the text carries a scheme; from a bare address it
                // gives an empty string, and the gateway would be derived from that.
                const QString host = QUrl(m_setting.device_ip).host();
                const QString gateway = util::convertToGateway(host);
                const QString iotHost = QUrl(deployment::iotPlatformBaseUrl()).host();
                const QString serverHost = QUrl(m_setting.serverAddress).host();
                // Copied for the button, so that its address and port match serverHost, worked out
                // from the same record. A stored change redraws the row with new buttons.
                const AppSetting setting = m_setting;
                row->addSpacing(20);
                row->addWidget(new ButtonAction(
                    QStringLiteral("QLF"), palette_colors::green, 30, 60, [this, iotHost, host, gateway] {
                        // The address is put together again from iotHost, so a path or port in the
                        // configured base URL is not sent; the port is the fixed 6668. The fourth
                        // argument is 1 here and 0 for the own server.
                        m_bloc->changeConnectInfo(
                            QStringLiteral("https://") + iotHost, iotHost, 6668, 1, host, gateway);
                    }));
                row->addSpacing(30);
                row->addWidget(new ButtonAction(QStringLiteral("DVK"), palette_colors::blueGrey, 30, 60,
                    [this, setting, serverHost, host, gateway] {
                        m_bloc->changeConnectInfo(
                            setting.serverAddress, serverHost, int(setting.serverPort), 0, host, gateway);
                    }));
            }
        }
    }

    QWidget* internetLine()
    {
        auto* line = new QLabel;
        line->setAlignment(Qt::AlignCenter);
        QFont font = line->font();
        font.setBold(true);
        font.setPointSize(14);
        line->setFont(font);
        auto show = [line](bool online) {
            debugLog(QStringLiteral("snapshot.data: ")
                + (online ? QStringLiteral("true") : QStringLiteral("false")));
            line->setText(online ? QStringLiteral("thiết bị có kết nối mạng")
                                 : QStringLiteral("thiết bị đang mất mạng"));
            line->setStyleSheet(
                online ? QStringLiteral("color: ") + palette_colors::css(palette_colors::green) : QString());
        };
        // Offline is shown until the stream delivers a first result.
        show(false);
        m_bloc->streamInternet().listen(line, show);
        return line;
    }

    QWidget* infoColumn()
    {
        Bloc& bloc = *m_bloc;
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        // Each recordBox ties a stream to a panel: a default record to start from, an optional
        // function that keeps the record in the page state, and one that draws it. The class D
        // record has no keeping function and is only drawn.
        column->addWidget(recordBox<Info>(
            bloc.streamDeviceInfo(), m_parts.identityDefault,
            [this](const Info& record) { state().takeIdentity(record); },
            [this](const Info& record) { return m_parts.identityPanel(record, *m_bloc); }, 250));
        column->addWidget(recordBox<V3Setting>(
            bloc.streamDeviceSettings(), GlobalVariable::v3SettingDefault(),
            [this](const V3Setting& record) {
                // The result of takeSettings decides whether the io ports are read as well. The
                // hasLeft test keeps a settings record that arrives after the page has left from
                // starting another request.
                if (state().takeSettings(record) && !hasLeft())
                    m_bloc->getIoct();
            },
            [this](const V3Setting& record) { return v3panels::wV3Setting(record, *m_bloc, m_parts.copy); },
            250));
        column->addWidget(recordBox<V3ClassD>(
            bloc.streamDeviceClassD(), GlobalVariable::v3ClassDDefault(), {},
            [this](const V3ClassD& record) { return v3panels::wV3ClassD(record, *m_bloc, m_parts.copy); },
            250));
        return box;
    }

    QWidget* statusColumn()
    {
        Bloc& bloc = *m_bloc;
        auto* box = new QWidget;
        box->setFixedWidth(450);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(recordBox<V3Status>(
            bloc.streamDeviceStatus(), GlobalVariable::v3StatusDefault(),
            [this](const V3Status& record) { state().takeStatus(record); },
            [this](const V3Status& record) { return v3panels::wV3Status(record, *m_bloc, m_parts.copy); }, 0,
            // The placeholder is no status: step 3 must not take it for a card that is in order.
            TakeInitial::No));
        column->addWidget(recordBox<V3About>(bloc.streamDeviceAbout(), GlobalVariable::v3AboutDefault(), {},
            [this](const V3About& record) { return v3panels::wV3About(record, *m_bloc, m_parts.copy); }));
        column->addWidget(recordBox<V3Gsm>(
            bloc.streamDeviceGsm(), GlobalVariable::v3GsmDefault(),
            [this](const V3Gsm& record) { state().takeGsm(record); },
            [this](const V3Gsm& record) { return gsmBlock(record); }));
        column->addWidget(streambackRow());
        return box;
    }

    // "Bật" (21) starts the device's streamback, "Tắt" (22) stops it; each is green while it is
    // the current step.
    QWidget* streambackRow()
    {
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* title = sectionTitle(QStringLiteral("> Steamback"));
        row->addWidget(title);
        row->addStretch();
        std::vector<std::pair<ButtonAction*, int>> buttons;
        for (const auto& [caption, value, cmd] :
            { std::tuple { QStringLiteral("Bật"), 21, 0 }, std::tuple { QStringLiteral("Tắt"), 22, 2 } }) {
            auto* button = new ButtonAction(caption, palette_colors::grey, 30, 50, [this, value, cmd] {
                // Marked as current before the check, so the button turns green even when the tap
                // is refused. Stopping needs the URL, id and duration just as starting does.
                family().sinkBtnStep(value);
                const QString& url = m_setting.streamback_url;
                if (url.isEmpty() || state().tarnId.isEmpty() || m_setting.streamback_duration == 0) {
                    family().sinkMessage(QStringLiteral("streamback error"));
                    return;
                }
                family().streamBack({ state().tarnId, url, m_setting.streamback_duration, cmd });
            });
            row->addWidget(button);
            buttons.emplace_back(button, value);
        }
        // Any step other than 21 or 22 greys both buttons: after 21, step 3 pushes 3 and "Bật"
        // loses its green.
        auto show = [buttons](int step) {
            for (const auto& [button, value] : buttons)
                button->setColor(step == value ? palette_colors::green
                                               : palette_colors::withOpacity(palette_colors::grey, 0.2));
        };
        show(0);
        family().streamBtnStep().listen(box, show);
        return box;
    }

    // A bold blue 14 pt section title ("> 3G/4G", "> Steamback").
    static QLabel* sectionTitle(const QString& text)
    {
        auto* title = new QLabel(text);
        QFont font = title->font();
        font.setBold(true);
        font.setPointSize(14);
        title->setFont(font);
        title->setStyleSheet(QStringLiteral("color: ") + palette_colors::css(palette_colors::blue));
        return title;
    }

    // Builds a new block for each record it is given. The refresh icon only asks for the GSM data;
    // the answer is drawn when it comes through streamDeviceGsm, which statusColumn's box follows.
    QWidget* gsmBlock(const V3Gsm& record)
    {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 10, 0, 10);
        auto* header = new QHBoxLayout;
        auto* title = sectionTitle(QStringLiteral("> 3G/4G"));
        header->addWidget(title);
        header->addStretch();
        auto* refresh = v3panels::refreshIcon([this] { m_bloc->getGsm(); }, QStringLiteral("refresh gsm"));
        header->addWidget(refresh);
        column->addLayout(header);
        column->addWidget(v3panels::itemInfo(
            QStringLiteral("model/imei"), record.model + QLatin1Char('/') + record.imei, false));
        column->addWidget(v3panels::itemInfo(QStringLiteral("imsi"), record.imsi, true));
        column->addWidget(v3panels::itemInfo(
            QStringLiteral("gsm"), record.data + QStringLiteral(" - ") + record.gsm, false));
        return box;
    }

    Bloc* m_bloc;
    V3SshSession* m_ssh = nullptr;
    // Kept after construction, because the identity panel is redrawn through identityPanel and
    // step 4 pushes identityDefault.
    Parts m_parts;
    // The last record that could be read, or a default one before that. Taps that read it directly
    // follow the store without a redraw.
    AppSetting m_setting;
};
