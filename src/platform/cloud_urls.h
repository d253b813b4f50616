#pragma once

#include <QString>

// The v4 cloud's REST addresses, all derived from its base address.
namespace GlobalVariable {

// The cloud's REST base (".../api/v1"), from the deployment configuration.
QString apiBaseUrl();
// Prefix of a v4 cloud media file's download address (the cloud's REST base + "/audios/");
// a media file's address is this followed by its id.
QString apiMediaUrl();
QString apiGetPlaylist(); // apiBaseUrl + "/playlist/list"
QString apiAuthToken(); // apiBaseUrl + "/token-auth"

} // namespace GlobalVariable
