#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// What one v3-family test page differs in, as data the shared page skeleton reads: which polls
// run, the record kinds, where the IoT key comes from, the starting model text, the step-2
// tiles and the variants of the title, settings row, tools column and SSH dialogs. The page
// skeleton never names a family; a new family page is its bloc, its strategy and one of these.
struct V3FamilyDescriptor {
    enum class InfoRecord { V3Info, EncV3Info };
    enum class PlayerRecord { V3Player, V3PlayerString };
    // Where iotThingKey / iotMessagePath come from: each identity record the page draws, or the
    // bloc's bootstrap check.
    enum class IotKeySource { IdentityRecord, Bootstrap };
    enum class SettingsRow {
        AddressWithPresets, // the address and, with server 1, the "QLF" / "DVK" presets (v3)
        AddressLine, // the address coloured by the MQTT state (encoder, Brask, Obel)
        PlainAddress, // the address as plain text (Sarn)
    };
    enum class ToolsColumn {
        Gateway, // set time, ssh, ethernet, mobile, psim, esim (v3)
        WithStreambackBox, // the same plus the bulletin button and the STREAMBACK box
    };
    enum class SshPassword { DeviceSsh, SarnSsh };

    // What a step-2 tile needs before it acts, and what it then does.
    enum class Requirement { DeviceIdAndFile, DeviceIdAndFm };
    enum class TileAction { PlayAudio, DeleteAudio, PlayFm, DeleteFm, StopAudio };
    struct StepTwoTile {
        QString caption;
        int value = 0; // pushed into btnStep, and the tile is highlighted at it
        Requirement requirement = Requirement::DeviceIdAndFile;
        TileAction action = TileAction::PlayAudio;
        QString refusal; // the message when the requirement is not met
    };

    QString route; // under "/home"
    QString title;
    bool titleShowsTester = true;

    bool pollClassD = true;
    bool pollPlayer = true;
    bool pollInternet = false;
    int firstReadDelayMs = 3000;
    int pollPeriodMs = 5000;

    InfoRecord infoRecord = InfoRecord::V3Info;
    PlayerRecord playerRecord = PlayerRecord::V3Player;
    IotKeySource iotKeySource = IotKeySource::IdentityRecord;
    bool identityTakesMqttBroker = true; // the identity record also sets the MQTT broker values
    QString startingModel = QStringLiteral("VIREL");

    SettingsRow settingsRow = SettingsRow::AddressWithPresets;
    ToolsColumn toolsColumn = ToolsColumn::Gateway;
    QList<StepTwoTile> stepTwoTiles;
    int stepTwoWidth = 280;
    bool stepFourPushesDefaultIdentity = true;

    // The SSH session: the command before the tester name, the password, the toast when the
    // device cannot be reached, and the log lines around it.
    QString saveCommand = QStringLiteral("tarnp_info -u ");
    SshPassword sshPassword = SshPassword::DeviceSsh;
    QString sshFailureText = QStringLiteral("ssh not connect");
    bool sshLogsInit = false; // "initTerminalSSH" before each connection
    bool sshLogsCommand = true; // "sendCommandTerminalSsh: " + command before it runs
    std::optional<QString> sshOutputLogPrefix = QStringLiteral("123213 "); // none: output not logged
    QString sshClockLogPrefix = QStringLiteral("ssh "); // before the clock check's output

    // The save dialog: its content area, its output box, the gap above the print row and the
    // print buttons (each prints `count` labels).
    struct PrintButton {
        QString caption;
        int count = 2;
    };
    QSize saveDialogSize { 600, 450 };
    int saveOutputHeight = 350;
    int savePrintRowGap = 5;
    QList<PrintButton> printButtons;
};

namespace v3family {

// The v3 gateway page ("tarnV3").
const V3FamilyDescriptor& tarnV3Descriptor();

} // namespace v3family
