#pragma once

#include "entity/v3/v3_gsm.h"

// The v2 gateway's modem record ("/gsm.json") has the keys, order and "--" fallbacks of the
// v3 family's, so it is the same record.
using DeviceGsm = V3Gsm;
