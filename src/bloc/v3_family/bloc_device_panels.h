#pragma once

#include "bloc/stream.h"
#include "entity/v3/v3_about.h"
#include "entity/v3/v3_class_d.h"
#include "entity/v3/v3_setting.h"
#include "entity/v3/v3_status.h"

// What the v3-family device panels need of their page's bloc. Every operation is started and
// not awaited; results reach the panels only through the record streams. The v3 gateway, the
// encoder v3 and the three edition blocs implement it; the identity record differs by family,
// so the identity stream is the host page's business.
class BlocDevicePanels {
public:
    virtual ~BlocDevicePanels() = default;

    virtual void getDeviceAbout() = 0;
    virtual void getDeviceStatus() = 0;
    virtual void getDeviceSettings() = 0;
    virtual void getDeviceInfo() = 0;
    virtual void sinkDeviceAbout(V3About record) = 0;
    virtual void sinkDeviceStatus(V3Status record) = 0;
    // Monitored channel pair 0 ("1-3") or 1 ("2-4"); nothing comes back to the panel.
    virtual void classDCfgMonitorChannel(int channel) = 0;

    // The record streams the host page builds the panels from.
    virtual Stream<V3About>& streamDeviceAbout() = 0;
    virtual Stream<V3Status>& streamDeviceStatus() = 0;
    virtual Stream<V3Setting>& streamDeviceSettings() = 0;
    virtual Stream<V3ClassD>& streamDeviceClassD() = 0;
};
