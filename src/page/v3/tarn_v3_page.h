#pragma once

#include "bloc/bloc_tarn_v3.h"
#include "page/v3_family/v3_family_page.h"

// The v3 gateway's test bench ("/home/tarnV3"): the v3-family page with the v3 descriptor, the
// gateway's identity panel, its settings row with the connection presets and its step-2 tiles.
// Its bloc comes from the BlocProvider the route wraps it in.
class TarnV3Page : public V3FamilyPage<BlocTarnV3> {
public:
    explicit TarnV3Page(QWidget* parent);

private:
    void drawSettingsRow(QHBoxLayout* row, const AppSetting& setting);
};
