#include "page/enc_v3/enc_v3_page.h"

namespace {

V3FamilyLayout encV3Layout()
{
    V3FamilyLayout layout;
    layout.title = QStringLiteral("ENC V3");
    layout.titleShowsTester = true;
    layout.followSettings = true;
    layout.copy = v3panels::PanelCopy::Encoder;
    layout.internetLine = false;
    layout.classDBox = false;
    layout.gsmBlock = device_page::GsmHeading::Edition;
    layout.statusStreambackRow = false;
    layout.streambackTools = true;
    layout.bulletinButton = device_page::BulletinButton {};
    layout.toolWidth = 100;
    layout.simPairInOneRow = true;
    return layout;
}

} // namespace

EncV3Page::EncV3Page(QWidget* parent)
    : V3FamilyPage<BlocEncV3>(v3family::encV3Descriptor(), encV3Layout(),
        { std::nullopt,
            [this](const EncV3Info& record, BlocEncV3& bloc) { return identityPanel(record, bloc); },
            QStringLiteral(">>>Thông tin"), QStringLiteral("chưa lấy được thông tin") },
        parent)
{
    setObjectName(QStringLiteral("EncV3Page"));
    if (bloc())
        m_choices = new v3panels::StreamingChoices(*bloc(), this);
    using device_page::ChoiceTile;
    auto needsFile = [this] { return needsIdAndFile(); };
    // One audio test show with `action` (1 play, 16 stop, 4 delete) at `version`.
    auto audioShow = [this](int action, int version) {
        const AppSetting& s = setting();
        bloc()->sendShowAudio({ state().tarnId, s.file_server_path, s.file_crc, s.file_size, s.file_duration,
            action, version });
    };
    auto fmShow = [this](int action, int version) {
        bloc()->sendShowFM({ state().tarnId, setting().fm_freq, action, version });
    };
    V3FamilyParts parts;
    parts.stepTwoWidth = 360;
    parts.stepTwoCurrent = [](int) { return false; };
    parts.stepTwo = {
        streambackGroup(120),
        { QStringLiteral("bản tin"), 240,
            {
                ChoiceTile { QStringLiteral("Phát"), 23, needsFile,
                    [this, audioShow] { sendVersioned([&](int v) { audioShow(1, v); }); } },
                ChoiceTile { QStringLiteral("Dừng"), 24, needsFile,
                    [this, audioShow] { sendVersioned([&](int v) { audioShow(16, v); }); } },
                ChoiceTile { QStringLiteral("FM"), 25, [this] { return needsIdAndFm(); },
                    [this, fmShow] { sendVersioned([&](int v) { fmShow(1, v); }); } },
                // Both deletes at one version, whatever the FM frequency.
                ChoiceTile { QStringLiteral("Xóa"), 26, needsFile,
                    [this, audioShow, fmShow] {
                        sendVersioned([&](int v) {
                            audioShow(4, v);
                            fmShow(4, v);
                        });
                    } },
            } },
    };
    build(std::move(parts));
}

QWidget* EncV3Page::identityPanel(const EncV3Info& record, BlocEncV3& bloc)
{
    if (!m_choices)
        m_choices = new v3panels::StreamingChoices(bloc, this);
    return v3panels::wEncV3Info(record, bloc, bloc, *m_choices);
}
