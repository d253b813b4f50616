#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <string_view>

#include <nlohmann/json.hpp>

// The one rule for every record, field set or header set the tool writes to the debug log: an
// entry whose name says it holds a secret is left out, whatever its value (an empty one too, so
// a line never tells whether a secret is set).
namespace log_mask {

// Passwords, tokens (bearer, admin, IoT), keys and credentials, whatever their case or prefix:
// "Password", "txtPassNew", "iotToken", "txtThingKey", "Authorization", "admin_password".
bool isSecretName(QStringView name);

// The JSON without the members whose names are secret, at any depth.
nlohmann::ordered_json withoutSecrets(nlohmann::ordered_json json);

// Name/value pairs (form fields, headers) as "{name: value, ...}", the secret ones left out.
QString pairsText(const QList<QPair<QString, QString>>& pairs);

// What stands in the log for a secret that is masked rather than left out.
inline constexpr QStringView kMask = u"********";

// A URL as the log shows it: the text as it was configured, with kMask in place of all that may
// be a password (from the first ":" after "://" to the last "@" after it, whatever lies between
// or around; from the first "@" instead where it comes first and a "/", "?" or "#" stands
// between it and the last one) and, with `maskQuery`, of all after the first "?" past "://" (the
// query of a presigned link holds its signature). Where the two meet, all from the first of them
// on is masked. A URL without "//" is read the same way after its scheme's ":" when it starts with
// a well-known scheme ("icecast:", "http:", "mailto:"), else from its start, so that
// "user:password@host" is masked from its first ":". It errs on the side of masking: a port and
// path followed by an "@" are masked too.
// Mask the URL before it goes into any encoded text (JSON, a form), so no encoded form of the
// secret is ever made.
QString maskedUrl(QStringView url, bool maskQuery);

// The line with the password of every URL written with "://" (or ":\/\/", as a JSON text may
// escape its slashes) in it masked as maskedUrl does (without the query); the rest as it was, and
// a line without "@" untouched. A URL runs from the scheme's letters before "://" to a blank, a
// double quote or a control character (past a blank that cuts a password short, to the next "@":
// "http://admin:my pw@host"); where a quote stands right before it (a text of JSON, escaped in
// another text or not), to the first quote of the same kind escaped no deeper than that one (or,
// within single quotes, to a double quote), so it never runs into the next member. A masked URL
// stays as it is.
QString withUrlPasswordsMasked(const QString& line);

// The JSON with every text in it, at any depth, masked as a URL (maskedUrl without the query, and
// with it for the members named in `queryMembers`): for a record whose URL members may hold a
// password or a signed query.
nlohmann::ordered_json withUrlsMasked(
    nlohmann::ordered_json json, std::initializer_list<std::string_view> queryMembers = {});
// A reply body for the log: as it came, unless it is JSON holding a text that withUrlsMasked
// changes; then that JSON masked, written compact.
QString bodyWithUrlsMasked(const QByteArray& body);

} // namespace log_mask
