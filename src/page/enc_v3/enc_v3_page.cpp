/*
 * Sets up the shared v3-family page for the encoder. The layout starts as the IoT family's with
 * some fields changed, the base takes it together with the identity panel callback, and build is
 * called last with step 2's groups.
 */
#include "page/enc_v3/enc_v3_page.h"

namespace {

V3FamilyLayout encV3Layout()
{
    V3FamilyLayout layout = iotFamilyLayout(device_panels::PanelCopy::Encoder);
    layout.title = QStringLiteral("ENC V3");
    layout.titleShowsTester = true;
    layout.followSettings = true;
    layout.classDBox = false;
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
        m_choices = new device_panels::StreamingChoices(*bloc(), this);
    V3FamilyParts parts;
    parts.stepTwoWidth = 360;
    parts.stepTwoCurrent = [](int) { return false; };
    parts.stepTwo = { streambackGroup(120), versionedShowsGroup(240) };
    build(std::move(parts));
}

QWidget* EncV3Page::identityPanel(const EncV3Info& record, BlocEncV3& bloc)
{
    // The QPointer reads null when no choices were made or they have been destroyed, so each panel
    // gets a live object.
    if (!m_choices)
        m_choices = new device_panels::StreamingChoices(bloc, this);
    return device_panels::wEncV3Info(record, bloc, bloc, *m_choices);
}
