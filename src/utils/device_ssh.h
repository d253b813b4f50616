#pragma once

#include <QString>

// Where the tool's SSH sessions to a device go: the device's host on port 22. Tests, which never
// reach a real device, point them at their own sshd.
namespace device_ssh {

constexpr int kPort = 22;

struct Target {
    QString host;
    int port = kPort;
};

// The SSH endpoint of the device whose host is `deviceHost`.
Target target(const QString& deviceHost);

namespace testing {
// Sends every device session to `host` (the device's own host when empty) on `port` (22 when 0).
// An empty host with port 0 restores the normal target.
void setTarget(const QString& host, int port);
} // namespace testing

} // namespace device_ssh
