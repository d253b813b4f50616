#pragma once

#include <QString>

// The values a deployment decides (server addresses, the streamback host, the request
// time-out). They live in one INI file: the file the environment variable TARN_CONFIG names,
// else "deployment.ini" in the tool's configuration directory. A missing file or key gives the
// built-in default; no default holds a secret, and the default hosts are under ".invalid" so
// an unconfigured tool never reaches a real server by accident.
//
// The file is read at every call, so a changed file (or TARN_CONFIG) takes effect at once.
namespace deployment {

// Path of the file in use (it may not exist).
QString configFilePath();

// A text value, its surrounding blanks trimmed; `fallback` when the key is missing or empty.
QString text(const QString& key, const QString& fallback);
// A whole number; `fallback` when missing, not a number, or below `minimum`.
int integer(const QString& key, int fallback, int minimum = 0);
// A base address without its trailing slashes; empty when the key is missing.
QString baseUrl(const QString& key);
// Whether an address (a URL, or a bare host name) is set: not empty and not under ".invalid",
// the placeholder domain of the defaults.
bool isConfigured(const QString& address);

// The keys of this module, with their defaults.
QString adminBaseUrl(); // [servers] admin_base_url, no trailing slash
QString iotPlatformBaseUrl(); // [servers] iot_platform_base_url, no trailing slash
QString apiBaseUrl(); // [servers] api_base_url, the v4 cloud's ".../api/v1"
QString cloudBrokerHost(); // [servers] cloud_broker_host, the v4 cloud's MQTT broker
QString streambackHost(); // [streamback] host
int requestTimeoutMs(); // [http] timeout_ms, 30000 by default

} // namespace deployment
