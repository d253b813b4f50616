/*
 * Builds the three-zone bulletin's sample from deployment values, or none when one of its links is
 * not configured.
 */
#include "bloc/htn/sarn_sample.h"

#include "platform/deployment_config.h"

namespace sarn_sample {

namespace {

QString value(const char* name)
{
    return deployment::text(QStringLiteral("sarn_sample/") + QLatin1String(name), QString());
}

} // namespace

std::optional<national_payload::SarnSample> configured()
{
    // Filled by position, so the order must follow SarnSample's members: the image stands between
    // the two videos.
    national_payload::SarnSample sample { value("first_video_url"), value("image_url"),
        value("second_video_url"), value("author_full_name"), value("author_pen_name"),
        value("author_email") };
    for (const QString* url : { &sample.firstVideoUrl, &sample.imageUrl, &sample.secondVideoUrl })
        if (!deployment::isConfigured(*url))
            return std::nullopt;
    return sample;
}

} // namespace sarn_sample
