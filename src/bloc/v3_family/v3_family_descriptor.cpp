#include "bloc/v3_family/v3_family_descriptor.h"

namespace v3family {

const V3FamilyDescriptor& tarnV3Descriptor()
{
    static const V3FamilyDescriptor descriptor = [] {
        using D = V3FamilyDescriptor;
        D d;
        d.route = QStringLiteral("tarnV3");
        d.title = QStringLiteral("tarn-v3");
        d.pollClassD = true;
        d.pollPlayer = true;
        d.pollInternet = true;
        d.infoRecord = D::InfoRecord::V3Info;
        d.playerRecord = D::PlayerRecord::V3Player;
        d.iotKeySource = D::IotKeySource::IdentityRecord;
        d.identityTakesMqttBroker = true;
        d.startingModel = QStringLiteral("VIREL");
        d.settingsRow = D::SettingsRow::AddressWithPresets;
        d.toolsColumn = D::ToolsColumn::Gateway;
        const QString noFile = QStringLiteral("ID, file-url empty");
        d.stepTwoTiles = {
            { QStringLiteral("Phát"), 23, D::Requirement::DeviceIdAndFile, D::TileAction::PlayAudio, noFile },
            { QStringLiteral("Xóa Audio"), 24, D::Requirement::DeviceIdAndFile, D::TileAction::DeleteAudio,
                noFile },
            { QStringLiteral("FM"), 25, D::Requirement::DeviceIdAndFm, D::TileAction::PlayFm,
                QStringLiteral("tarnId, fmFreq empty") },
            { QStringLiteral("Xóa FM"), 26, D::Requirement::DeviceIdAndFile, D::TileAction::DeleteFm,
                noFile },
        };
        d.stepTwoWidth = 280;
        d.stepFourPushesDefaultIdentity = true;
        d.saveCommand = QStringLiteral("tarnp_info -u ");
        d.sshPassword = D::SshPassword::DeviceSsh;
        d.sshFailureText = QStringLiteral("ssh not connect");
        d.sshLogsCommand = true;
        d.sshOutputLogPrefix = QStringLiteral("123213 ");
        d.sshClockLogPrefix = QStringLiteral("ssh ");
        d.saveDialogSize = { 600, 450 };
        d.saveOutputHeight = 350;
        d.savePrintRowGap = 5;
        d.printButtons = { { QStringLiteral("In 2 nhãn"), 2 }, { QStringLiteral("In 4 nhãn"), 4 } };
        return d;
    }();
    return descriptor;
}

} // namespace v3family
