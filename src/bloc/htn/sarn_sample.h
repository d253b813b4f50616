#pragma once

#include "bloc/htn/national_payload.h"

#include <QString>

#include <optional>

// The sample of the Sarn three-zone bulletin: two videos and an image on the operator's media
// store (presigned links, their access-key id, expiry and signature in the query) and the
// author the bulletin names. Deployment values, [sarn_sample]. The queries are secrets: the
// three-zone command's log form has them masked (national_payload::showThreeZone).
namespace sarn_sample {

inline constexpr const char* kNotConfigured = "fail sample not configured";

// The configured sample; none while one of its three URLs is unset or under ".invalid". The
// author's values may be empty.
std::optional<national_payload::SarnSample> configured();

} // namespace sarn_sample
