#include "platform/cloud_urls.h"

#include "platform/deployment_config.h"

namespace GlobalVariable {

QString apiBaseUrl()
{
    return deployment::apiBaseUrl();
}
QString apiMediaUrl()
{
    return apiBaseUrl() + QStringLiteral("/audios/");
}
QString apiGetPlaylist()
{
    return apiBaseUrl() + QStringLiteral("/playlist/list");
}
QString apiAuthToken()
{
    return apiBaseUrl() + QStringLiteral("/token-auth");
}

} // namespace GlobalVariable
