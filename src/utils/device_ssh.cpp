/*
 * Resolves a device's SSH endpoint from its own host and one process-wide redirect, which
 * setTarget replaces whole and target reads at each call.
 */
#include "utils/device_ssh.h"

namespace device_ssh {
namespace {

Target& override()
{
    static Target target { QString(), 0 };
    return target;
}

} // namespace

Target target(const QString& deviceHost)
{
    const Target& redirect = override();
    // Tested before the redirect, so an empty device host stays empty even while a redirect host
    // is set.
    if (deviceHost.isEmpty())
        return { QString(), kPort }; // an address without a host stays unreachable
    // Host and port fall back separately: a redirect of an empty host and port 2222 gives the
    // device's own host on 2222.
    return { redirect.host.isEmpty() ? deviceHost : redirect.host,
        redirect.port > 0 ? redirect.port : kPort };
}

void testing::setTarget(const QString& host, int port)
{
    override() = Target { host, port };
}

} // namespace device_ssh
