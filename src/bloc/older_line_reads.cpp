/*
 * Describes four device reads as values holding the path, log label, failure text and treatment of
 * other statuses; nothing is requested here.
 */
#include "bloc/older_line_reads.h"

namespace older_line_reads {

Read deviceInfo()
{
    return Read::of(
        "/index.json", "getDeviceInfo", QStringLiteral("get info error"), Read::OtherStatus::TextStatus);
}

Read deviceStatus()
{
    return Read::of(
        "/status.json", "getDeviceStatus", QStringLiteral("get status error"), Read::OtherStatus::TextBody);
}

// The caller picks the log form for this read; the others pass none.
Read deviceAbout(Read::LogForm logForm)
{
    return Read::of("/about.json", "getDeviceAbout", QStringLiteral("lỗi lấy thông tin about"),
        Read::OtherStatus::Text, logForm);
}

Read gsm()
{
    return Read::of("/gsm.json", "", QStringLiteral("lỗi lấy thông tin gsm"), Read::OtherStatus::Text);
}

} // namespace older_line_reads
