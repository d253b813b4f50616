#pragma once

#include "bloc/bloc_enc_v3.h"
#include "page/device_page/component/encoder_info_panel.h"
#include "page/v3_family/v3_family_page.h"

#include <QPointer>

// The encoder v3's test bench ("/home/encV3"): the v3-family page with the encoder's descriptor
// and layout, its identity panel with the streaming box, the bulletin button, and step 2's
// streamback and test-show tiles, which send through the IoT platform. Its bloc comes from the
// BlocProvider the route wraps it in.
class EncV3Page : public V3FamilyPage<BlocEncV3> {
public:
    explicit EncV3Page(QWidget* parent);

private:
    QWidget* identityPanel(const EncV3Info& record, BlocEncV3& bloc);

    QPointer<device_panels::StreamingChoices> m_choices;
};
