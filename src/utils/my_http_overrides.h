#pragma once

#include "platform/http_client.h"

// The factory of every HTTP client the tool makes: the certificate policy (trust store, and
// the device's own certificate pinned at first use) and the deployment's request time-out.
class MyHttpOverrides {
public:
    static http::HttpClient createHttpClient();
};
