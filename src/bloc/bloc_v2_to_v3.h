#pragma once

#include "bloc/bloc_base.h"
#include "bloc/stream.h"

#include <QString>

// The bloc of the v2-to-v3 page ("tarnV2ToV3"): it lives as long as the page and offers three
// text streams that nothing feeds and no page reads.
class BlocTarnV2ToV3 : public BlocBase {
    Q_OBJECT

    BLOC_STREAM(QString, Text1)
    BLOC_STREAM(QString, Text2)
    BLOC_STREAM(QString, Text3)

public:
    BlocTarnV2ToV3();
    // Closes the three streams.
    void dispose() override;
};
