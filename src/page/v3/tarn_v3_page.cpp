/*
 * Configures the v3-family template for one gateway: a layout with fixed flags, a default identity
 * record with the function that draws it, and the step-2 tiles. The constructor hands the layout
 * and identity to the base class, collects the settings row and the tiles in a parts object and
 * passes that to build, which comes last. Tile and preset taps end in calls on the bloc.
 */
#include "page/v3/tarn_v3_page.h"

#include "entity/default_records.h"
#include "page/device_page/component/device_panels.h"
#include "utils/util.h"
#include "widgets/buttons.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"

#include <QLabel>
#include <QUrl>

namespace {

V3FamilyLayout tarnV3Layout()
{
    V3FamilyLayout layout;
    layout.title = QStringLiteral("tarn-v3");
    layout.titleShowsTester = true;
    layout.followSettings = true;
    layout.copy = device_panels::PanelCopy::Gateway;
    layout.internetLine = true;
    layout.classDBox = true;
    layout.gsmBlock = device_page::GsmHeading::Gateway;
    layout.statusStreambackRow = true;
    return layout;
}

} // namespace

TarnV3Page::TarnV3Page(QWidget* parent)
    : V3FamilyPage<BlocTarnV3>(v3family::tarnV3Descriptor(), tarnV3Layout(),
        { GlobalVariable::v3infoDefault(),
            [](const V3Info& record, BlocTarnV3& bloc) {
                return device_panels::wV3Info(record, bloc, device_panels::PanelCopy::Gateway);
            },
            {}, {} },
        parent)
{
    setObjectName(QStringLiteral("TarnV3Page"));
    using device_page::ChoiceTile;
    // One check shared by tiles 23, 24 and 26; tile 25 uses needsIdAndFm instead.
    auto needsFile = [this] { return needsIdAndFile(); };
    V3FamilyParts parts;
    parts.settingsRow
        = [this](QHBoxLayout* row, const AppSetting& setting) { drawSettingsRow(row, setting); };
    parts.stepTwoWidth = 280;
    parts.stepTwo = { { {}, 0,
        {
            ChoiceTile { QStringLiteral("Phát"), 23, needsFile, [this] { sendTestFileShow(); } },
            ChoiceTile {
                QStringLiteral("Xóa Audio"), 24, needsFile, [this] { bloc()->deleteAllMedia(33333); } },
            ChoiceTile { QStringLiteral("FM"), 25, [this] { return needsIdAndFm(); },
                [this] {
                    // Id and frequency are read when the action runs, so they are the current ones
                    // and not those of the time the page was built.
                    bloc()->sendShowFM({ state().tarnId, setting().fm_freq });
                } },
            ChoiceTile { QStringLiteral("Xóa FM"), 26, needsFile, [this] { bloc()->deleteAllMedia(11111); } },
        } } };
    // Last, because parts is moved from here and anything set on it afterwards would not reach the
    // page.
    build(std::move(parts));
}

// The device address and, with the settings' server 1, the "QLF" (operator IoT platform) and
// "DVK" (own server) connection presets.
void TarnV3Page::drawSettingsRow(QHBoxLayout* row, const AppSetting& setting)
{
    auto* address = new PlainLabel(setting.device_ip);
    QFont font = address->font();
    font.setPixelSize(20);
    font.setWeight(QFont::ExtraLight);
    address->setFont(font);
    row->addWidget(address);
    // Any other server value leaves the address alone in the row.
    if (setting.server != 1)
        return;
    const QString host = QUrl(setting.device_ip).host();
    const QString gateway = util::convertToGateway(host);
    const QString serverHost = QUrl(setting.serverAddress).host();
    row->addSpacing(20);
    row->addWidget(new ButtonAction(QStringLiteral("QLF"), palette_colors::green, 30, 60,
        [this, host, gateway] { bloc()->changeConnectInfoQlf(host, gateway); }));
    row->addSpacing(30);
    // setting is captured by copy: the parameter is a reference that may be gone by the time the
    // button is tapped.
    row->addWidget(new ButtonAction(
        QStringLiteral("DVK"), palette_colors::blueGrey, 30, 60, [this, setting, serverHost, host, gateway] {
            bloc()->changeConnectInfo(
                setting.serverAddress, serverHost, int(setting.serverPort), 0, host, gateway);
        }));
}
