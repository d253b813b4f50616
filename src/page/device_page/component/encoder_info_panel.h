#pragma once

#include "bloc/v3_family/bloc_device_panels.h"
#include "bloc/v3_family/bloc_encoder_streaming.h"
#include "entity/enc/enc_v3_info.h"

#include <QObject>
#include <QWidget>

#include <optional>

namespace device_panels {

// The streaming box's two choices as they stand: the last values pushed into the bloc's choice
// streams, or, before any, the first record's. They outlive the panel, which is rebuilt from
// every identity record, so a record that arrives after a choice does not move it.
class StreamingChoices : public QObject {
public:
    StreamingChoices(BlocEncoderStreaming& bloc, QObject* parent);

    // The choices to show for a panel built from `record`; the first call takes the record's.
    int source(const EncV3Info& record);
    bool monitoring(const EncV3Info& record);

private:
    std::optional<int> m_source;
    std::optional<bool> m_monitoring;
};

// The encoder's ">>>Thông tin": the identity rows and the "Streaming" box (stream link, mount
// point, source radios, monitoring check box and "cập nhật").
QWidget* wEncV3Info(
    const EncV3Info& record, BlocDevicePanels& panels, BlocEncoderStreaming& bloc, StreamingChoices& choices);

// The update's refusal while the Mount Point field holds part of the cut start of a mount point
// too long to show, or is full.
QString mountPointTooLongText();

// "http://" + streaming server + ":" + port + "/" + mount point.
QString streamLink(const EncV3Info& record);

} // namespace device_panels
