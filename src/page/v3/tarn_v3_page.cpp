#include "page/v3/tarn_v3_page.h"

TarnV3Page::TarnV3Page(QWidget* parent)
    : V3FamilyPage<BlocTarnV3>(v3family::tarnV3Descriptor(),
        { GlobalVariable::v3infoDefault(),
            [](const V3Info& record, BlocTarnV3& bloc) {
                return v3panels::wV3Info(record, bloc, v3panels::PanelCopy::Gateway);
            },
            v3panels::PanelCopy::Gateway },
        parent)
{
    setObjectName(QStringLiteral("TarnV3Page"));
}
