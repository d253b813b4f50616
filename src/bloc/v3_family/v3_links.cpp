/*
 * Fills a V3Links with callables over the process-wide globals, the deployment configuration and
 * the administration login. Nothing is looked up while process() runs; a callable fetches its
 * value when called, so later changes reach later requests.
 */
#include "bloc/v3_family/v3_links.h"

#include "bloc/admin_login.h"
#include "platform/deployment_config.h"
#include "utils/global_variable.h"
#include "utils/my_http_overrides.h"

V3Links V3Links::process()
{
    V3Links links;
    links.deviceAddress = [] { return GlobalVariable::deviceAddress; };
    links.deviceReadHeaders = [] { return GlobalVariable::httpHeaders(); };
    links.deviceFormHeaders = [] { return GlobalVariable::httpHeadersPost(); };
    links.adminHeaders = [] { return GlobalVariable::httpHeadersVirelAdmin(); };
    links.adminBaseUrl = [] { return deployment::adminBaseUrl(); };
    links.loginVirelAdmin = [](MessageSink sink) { return admin_login::loginVirelAdmin(std::move(sink)); };
    links.httpClient = [] { return MyHttpOverrides::createHttpClient(); };
    return links;
}
