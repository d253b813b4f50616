#pragma once

#include "bloc/v3_family/v3_device_client.h"

// The device reads the older lines (the v2 gateway, the legacy encoder) share: their paths,
// log lines and failure texts. Each bloc decodes them into its own records.
namespace older_line_reads {

using Read = V3DeviceClient::Read;

// "/index.json": "getDeviceInfo " + status; "get info error " + the status or the reason.
Read deviceInfo();
// "/status.json": "getDeviceStatus " + status; "get status error " + the body or the reason.
Read deviceStatus();
// "/about.json": "getDeviceAbout " + what `logForm` says; "lỗi lấy thông tin about" (+ " " +
// the reason).
Read deviceAbout(Read::LogForm logForm);
// "/gsm.json", no log line; "lỗi lấy thông tin gsm" (+ " " + the reason).
Read gsm();

} // namespace older_line_reads
