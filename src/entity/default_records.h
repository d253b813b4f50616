#pragma once

#include "entity/device_type.h"
#include "entity/enc/device_about_enc.h"
#include "entity/enc/device_gsm_enc.h"
#include "entity/enc/device_info_enc.h"
#include "entity/enc/device_status_enc.h"
#include "entity/v2/device_about.h"
#include "entity/v2/device_class_d.h"
#include "entity/v2/device_gsm.h"
#include "entity/v2/device_info.h"
#include "entity/v2/device_status.h"
#include "entity/v3/v3_about.h"
#include "entity/v3/v3_class_d.h"
#include "entity/v3/v3_gsm.h"
#include "entity/v3/v3_info.h"
#include "entity/v3/v3_setting.h"
#include "entity/v3/v3_status.h"

#include <QList>

// The placeholder records that screens show before a device has answered or after a reset.
// Each is made at its first use and then shared for the run; they are const, so a page that
// edits the record it shows edits its own copy. Texts not named are empty; where a record has
// a clock, it holds the local time of that first use.
namespace GlobalVariable {

const V3Info& v3infoDefault(); // mqttSecurity 0, mqttPort 0, no channels
const V3Gsm& v3GsmDefault(); // every text empty
const V3About& v3AboutDefault(); // every text empty, wanInfo included
const V3Status& v3StatusDefault(); // spkerr -1
const V3Setting& v3SettingDefault(); // every value -1
const V3ClassD& v3ClassDDefault(); // every value 0

const DeviceInfo& v2InfoDefault(); // vCode 0, mqttSecurity 0, mqttPort 0, the ten settings -1
const DeviceGsm& v2GsmDefault();
const DeviceAbout& v2AboutDefault();
const DeviceStatus& v2StatusDefault(); // spkerr 0
const DeviceClassD& v2ClassDDefault();

// audioSource "0", genericCycle 120, statusCycle 60, mobileMode and the five settings -1
const DeviceInfoEnc& tarnEncInfo();
const DeviceGsmEnc& tarnEncGsm();
const DeviceStatusEnc& tarnEncStatus();
// The about placeholder of the legacy panels, refreshes and reset: both texts "--".
const DeviceAboutEnc& tarnEncAbout();

// The label printer's device models, in menu order.
const QList<DeviceType>& deviceTypes();

} // namespace GlobalVariable
