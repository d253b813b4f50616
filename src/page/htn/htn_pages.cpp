/*
 * Sets up one shared page template three times, once for each edition of the test bench. Each
 * constructor gives the base class a descriptor, a layout and an identity panel, then gathers the
 * edition's groups and extras in a V3FamilyParts and hands it to build(), so additions to the
 * parts belong before that call. Tiles and extra widgets are lambdas over `this` that read the
 * page's state when they run, not when the page is built. The Obel page also keeps a set of preset
 * radios in step with its bloc, in both directions.
 */
#include "page/htn/htn_pages.h"

#include "entity/default_records.h"
#include "page/device_page/component/device_panels.h"
#include "page/device_page/regions.h"
#include "utils/global_variable.h"
#include "widgets/choice_buttons.h"

#include <QButtonGroup>
#include <QHBoxLayout>

namespace {

using device_page::ChoiceTile;

// Starts from the shared IoT layout and overrides only what sets an edition apart, so a change to
// that base layout reaches all three pages unless it is overridden here.
V3FamilyLayout htnLayout(HtnEdition edition)
{
    V3FamilyLayout layout = iotFamilyLayout(device_panels::PanelCopy::Edition);
    layout.classDBox = true;
    switch (edition) {
    case HtnEdition::Brask:
        layout.title = QStringLiteral("Hệ thống nguồn Brask");
        layout.titleShowsTester = false;
        layout.followSettings = true;
        // Alters one flag of the button the base layout supplies, so that layout must come with a
        // button. Obel keeps the button as it is, and Sarn replaces it whole.
        layout.bulletinButton->logsCallApi = false;
        break;
    case HtnEdition::Obel:
        layout.title = QStringLiteral("Hệ thống nguồn Quilla");
        layout.titleShowsTester = true;
        layout.followSettings = true;
        break;
    case HtnEdition::Sarn:
        layout.title = QStringLiteral("Sarn HTN QLF");
        layout.titleShowsTester = true;
        layout.followSettings = false;
        layout.bulletinButton = device_page::BulletinButton { QStringLiteral("bản tin"), QColor(0xFF01498D),
            device_page::BulletinButton::Place::BelowStreamback, false };
        break;
    }
    return layout;
}

// The gateway's identity panel in the editions' copy, the default record until the device answers.
template <class Bloc> typename V3FamilyPage<Bloc>::Identity htnIdentity()
{
    // Identity is a member type of V3FamilyPage<Bloc>, so each edition needs its own instance
    // although the contents are the same.
    return { GlobalVariable::v3infoDefault(),
        [](const V3Info& record, Bloc& bloc) {
            return device_panels::wV3Info(record, bloc, device_panels::PanelCopy::Edition);
        },
        {}, {} };
}

// Step 2 of every edition: the streamback pair, then the edition's "bản tin" group; the box's
// header is never highlighted.
V3FamilyParts htnParts(int width, device_page::StepTwoGroup streamback, device_page::StepTwoGroup shows)
{
    V3FamilyParts parts;
    // The callers pass the sum of the numbers they give the two groups: 120 + 240 = 360 for Brask
    // and Obel, 120 + 180 = 300 for Sarn. Changing one group means changing this width too.
    parts.stepTwoWidth = width;
    parts.stepTwoCurrent = [](int) { return false; };
    parts.stepTwo = { std::move(streamback), std::move(shows) };
    return parts;
}

} // namespace

HtnBraskPage::HtnBraskPage(QWidget* parent)
    : V3FamilyPage<BlocHtnBrask>(
        htn::descriptor(HtnEdition::Brask), htnLayout(HtnEdition::Brask), htnIdentity<BlocHtnBrask>(), parent)
{
    setObjectName(QStringLiteral("HtnBraskPage"));
    build(htnParts(360, streambackGroup(120), versionedShowsGroup(240)));
}

HtnObelPage::HtnObelPage(QWidget* parent)
    : V3FamilyPage<BlocHtnObel>(
        htn::descriptor(HtnEdition::Obel), htnLayout(HtnEdition::Obel), htnIdentity<BlocHtnObel>(), parent)
{
    setObjectName(QStringLiteral("HtnObelPage"));
    // The tiles get the callable and not its result, so the check can follow an id or file that
    // changes after the page is built.
    auto needsFile = [this] { return needsIdAndFile(); };
    V3FamilyParts parts = htnParts(360, streambackGroup(120),
        { QStringLiteral("bản tin"), 240,
            {
                ChoiceTile { QStringLiteral("Phát Audio"), 23, needsFile, [this] { sendTestFileShow(); } },
                ChoiceTile { QStringLiteral("Xóa audio"), 24, needsFile,
                    [this] { bloc()->deleteShowAudio(state().tarnId); } },
                ChoiceTile { QStringLiteral("Phát FM"), 25, [this] { return needsIdAndFm(); },
                    [this] {
                        // The id and the frequency are both read at the tap, so later changes to
                        // either are taken up.
                        bloc()->sendShowFM({ state().tarnId, setting().fm_freq });
                    } },
                ChoiceTile { QStringLiteral("Xóa FM"), 26, needsFile,
                    [this] { bloc()->deleteShowFM(state().tarnId); } },
            } });
    // presetRadios() uses the bloc without checking it, so the radios are offered only when there
    // is one.
    if (bloc())
        parts.titleExtras.push_back([this] { return presetRadios(); });
    build(std::move(parts));
}

// "Quilla" (1), "Morvan" (2), "Kestal" (3), 180 px each, showing the bloc's last choice. Choosing
// another preset pushes it and writes it into the device; the chosen one again writes nothing.
QWidget* HtnObelPage::presetRadios()
{
    // Created without a parent: the caller has to place it in a layout or give it a parent.
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(20, 0, 0, 0);
    auto* group = new QButtonGroup(box);
    const std::pair<const char*, int> presets[] = { { "Quilla", 1 }, { "Morvan", 2 }, { "Kestal", 3 } };
    for (const auto& [label, value] : presets) {
        auto* radio = new ChoiceRadioButton(QString::fromLatin1(label), box);
        radio->setAccessibleName(radio->text());
        radio->setFixedWidth(180);
        // setChecked() does not raise idClicked, so neither this first selection nor the stream
        // listener below writes to the device.
        radio->setChecked(value == m_preset);
        group->addButton(radio, value);
        row->addWidget(radio);
    }
    QObject::connect(group, &QButtonGroup::idClicked, box, [this](int preset) {
        // With preset 1 showing, a click on "Morvan" stores 2, pushes 2 and writes 2 to the
        // device; a second click on it stops here.
        if (preset == m_preset)
            return;
        m_preset = preset;
        bloc()->sinkHtnSelect(preset);
        bloc()->changeConnectionInfo(preset);
    });
    bloc()->streamHtnSelect().listen(box, [this, group](int preset) {
        m_preset = preset;
        // A value outside 1 to 3 has no button: m_preset still takes it and the radios stay as
        // they were.
        if (QAbstractButton* radio = group->button(preset))
            radio->setChecked(true);
    });
    return box;
}

HtnSarnPage::HtnSarnPage(QWidget* parent)
    : V3FamilyPage<BlocHtnSarn>(
        htn::descriptor(HtnEdition::Sarn), htnLayout(HtnEdition::Sarn), htnIdentity<BlocHtnSarn>(), parent)
{
    setObjectName(QStringLiteral("HtnSarnPage"));
    auto needsFile = [this] { return needsIdAndFile(); };
    V3FamilyParts parts = htnParts(300, streambackGroup(120),
        { QStringLiteral("bản tin"), 180,
            {
                ChoiceTile { QStringLiteral("Phát 1 Video"), 23, needsFile, [this] { sendTestFileShow(); } },
                ChoiceTile { QStringLiteral("Phát 3 Video"), 25, needsFile,
                    [this] { bloc()->sendShowThreeZone(state().tarnId); } },
                ChoiceTile { QStringLiteral("Xóa Tất cả"), 26, needsFile,
                    [this] { bloc()->deleteAll(state().tarnId); } },
            } });
    // The address as the settings gave it when the page opened, plain.
    parts.settingsRow = [this](QHBoxLayout* row, const AppSetting&) {
        // The settings record passed in is ignored; the address comes from the bloc core's links.
        // Without a core the line is built from an empty string.
        row->addWidget(
            device_page::plainAddressLine(blocCore() ? blocCore()->links().deviceAddress() : QString()));
    };
    build(std::move(parts));
}
