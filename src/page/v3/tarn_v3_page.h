#pragma once

#include "bloc/bloc_tarn_v3.h"
#include "page/v3/v3_family_page.h"

// The v3 gateway's test bench ("/home/tarnV3"): the v3-family page with the v3 descriptor and
// the gateway's identity panel. Its bloc comes from the BlocProvider the route wraps it in.
class TarnV3Page : public V3FamilyPage<BlocTarnV3> {
public:
    explicit TarnV3Page(QWidget* parent);
};
