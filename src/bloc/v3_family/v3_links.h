#pragma once

#include "platform/http_client.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

// What a v3-family bloc takes from the process: the header sets (read at the moment of each
// request, so a settings change applies to the next one), the base addresses and the
// administration login. One value, so a test can point every piece at its fakes.
struct V3Links {
    using MessageSink = std::function<void(const QString&)>;

    std::function<QString()> deviceAddress; // scheme included, no trailing slash
    std::function<http::Headers()> deviceReadHeaders;
    std::function<http::Headers()> deviceFormHeaders;
    std::function<http::Headers()> adminHeaders; // empty until a login succeeded
    std::function<QString()> adminBaseUrl;
    // The administration login; its texts go to the sink it is given.
    std::function<QCoro::Task<>(MessageSink)> loginVirelAdmin;
    // The HTTP client of every request (certificate policy, time-out).
    std::function<http::HttpClient()> httpClient;

    // The process-wide values.
    static V3Links process();
};
