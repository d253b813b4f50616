#pragma once

#include "entity/enc/device_about_enc.h"
#include "entity/enc/device_info_enc.h"
#include "entity/v2/device_about.h"
#include "entity/v2/device_info.h"

#include <QString>

// What the device panels of the older lines (the v2 gateway, the legacy encoder) need of their
// page's bloc. Every operation is started and not awaited; results reach the panels only
// through the record streams the host page builds them from.
template <class About, class Info> class BlocOlderPanels {
public:
    virtual ~BlocOlderPanels() = default;

    virtual void getDeviceAbout() = 0;
    virtual void getDeviceStatus() = 0;
    virtual void getDeviceInfo() = 0;
    virtual void sinkDeviceAbout(About record) = 0;
    virtual void sinkDeviceInfo(Info record) = 0;
    virtual void sinkMessage(QString text) = 0;
    // The settings form written from the whole record.
    virtual void changeDeviceInfo(const Info& info) = 0;
};

using BlocEncPanels = BlocOlderPanels<DeviceAboutEnc, DeviceInfoEnc>;

// The v2 gateway's panels add the class-D card.
class BlocV2Panels : public BlocOlderPanels<DeviceAbout, DeviceInfo> {
public:
    // Monitored channel pair 0 ("1-3") or 1 ("2-4").
    virtual void classDCfgMonitorChannel(int channel) = 0;
};
