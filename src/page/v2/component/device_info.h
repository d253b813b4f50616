#pragma once

#include "bloc/device_info_panels.h"
#include "entity/enc/device_status_enc.h"
#include "entity/v2/device_class_d.h"
#include "entity/v2/device_status.h"

#include <QWidget>

#include <functional>

// The device panels of the v2 gateway and of the legacy encoder: each draws one record as a
// titled list of rows (the shared v3-family row and title pieces) and turns taps into
// operations of the page's bloc, through its small interface. A panel keeps no state.
//
// The identity tiles change the page's held device record, never a default: `held` gives it,
// or nullptr while the page holds none (before the first read, or after a default was
// pushed); a tap then shows "chưa lấy được thông tin" and sends nothing.
namespace device_info {

QWidget* wDeviceAbout(const DeviceAbout& record, BlocV2Panels& bloc);
QWidget* wDeviceStatus(const DeviceStatus& record, BlocV2Panels& bloc);
QWidget* wDeviceClassD(const DeviceClassD& record, BlocV2Panels& bloc);
QWidget* wDeviceInfo(const DeviceInfo& record, BlocV2Panels& bloc, std::function<DeviceInfo*()> held);

QWidget* wDeviceAbout(const DeviceAboutEnc& record, BlocEncPanels& bloc);
QWidget* wDeviceStatus(const DeviceStatusEnc& record, BlocEncPanels& bloc);
QWidget* wDeviceInfo(const DeviceInfoEnc& record, BlocEncPanels& bloc, std::function<DeviceInfoEnc*()> held);

// The texts of the legacy identity panel.
QString encSimText(qint64 simMode);
QString encAudioSourceText(const QString& audioSource);

// The tap's text while no device record is held.
QString notReadText();

// `change` made to the page's held record, which is then written with the bloc's
// changeDeviceInfo; with none held (nullptr) only notReadText() on the message stream.
template <class Record, class Bloc>
void writeHeld(Record* held, Bloc& bloc, const std::function<void(Record&)>& change)
{
    if (!held) {
        bloc.sinkMessage(notReadText());
        return;
    }
    change(*held);
    bloc.changeDeviceInfo(*held);
}

} // namespace device_info
