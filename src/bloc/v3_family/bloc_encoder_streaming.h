#pragma once

#include "bloc/stream.h"
#include "entity/enc/enc_v3_info.h"

#include <QString>

// What the encoder's identity panel needs of its bloc for its streaming box, besides the panel
// operations every v3-family bloc offers: the two choices the box draws from, and the write.
class BlocEncoderStreaming {
public:
    virtual ~BlocEncoderStreaming() = default;

    // The audio-source choice: 0 line in, 1 FM, 2 microphone, 3 file or link.
    BLOC_STREAM(int, Source)
    // The monitoring check box.
    BLOC_STREAM(bool, Monitoring)

public:
    // Writes the streaming settings: the record's LAN, bootstrap, MQTT and streaming values with
    // the given mount point, source and monitoring (1 ticked, 0 not). Started, not awaited; the
    // outcome reaches the bloc's message stream.
    virtual void updateStreamingSetting(
        const EncV3Info& info, const QString& mountPoint, int audioSource, int monitoring)
        = 0;
};
