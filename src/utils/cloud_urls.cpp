#include "utils/cloud_urls.h"

namespace GlobalVariable {

QString apiMediaUrl()
{
    // Stand-in until the deployment configuration supplies the cloud's base address; the
    // reserved .invalid name never resolves, so nothing is fetched from a guessed host.
    return QStringLiteral("https://cloud.invalid/api/v1") + QStringLiteral("/audios/");
}

} // namespace GlobalVariable
