#pragma once

#include <QString>

namespace GlobalVariable {

// Prefix of a v4 cloud media file's download address (the cloud's REST base + "/audios/");
// a media file's address is this followed by its id.
QString apiMediaUrl();

} // namespace GlobalVariable
