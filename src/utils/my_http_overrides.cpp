/*
 * Makes HTTP clients that share one certificate policy, created at the first call; its callback
 * reads the device address when invoked, so a later change of address is seen.
 */
#include "utils/my_http_overrides.h"

#include "platform/certificate_pinning.h"
#include "platform/deployment_config.h"
#include "utils/global_variable.h"

http::HttpClient MyHttpOverrides::createHttpClient()
{
    static const auto policy
        = std::make_shared<CertificatePinning>([] { return GlobalVariable::deviceAddress; });
    return http::HttpClient(policy, deployment::requestTimeoutMs());
}
