#pragma once

#include <QString>

#include <optional>

class Box;

// How a broker profile keeps its password in "hive-mqtt": sealed by the credential protection
// behind a marker prefix, so the box file never holds it in the clear. A stored value without the
// prefix was written before passwords were protected and is read as plain text; the next write of
// the profile protects it, and the box file is rewritten in one step without the plain frame. The
// seal is bound to the profile's client identifier (its box key).
namespace mqtt_profile_password {

inline constexpr const char* kMarker = "protected:";

bool isProtected(const QString& stored);
// The stored form of a password; an empty password stays empty. None when it cannot be
// protected (no key can be read or made): the password is then never stored.
std::optional<QString> protect(const QString& plain, const QString& clientId);
// The password behind a stored value; none when a protected value cannot be opened (damaged,
// sealed under another key or user, or copied under another client identifier).
std::optional<QString> unprotect(const QString& stored, const QString& clientId);
// Whether an older stored profile text (a frame a later write replaced, or the text a write
// replaces) holds a non-empty password in the old plain form that the text now (none once removed)
// does not; false for an unreadable older text.
bool dropsPlainPassword(const QString& older, const std::optional<QString>& now);
// Gives the profiles' box that rule (Box::keepSecretsOut): a write that takes a plain password out
// rewrites the file in one step, and one that a crash left in an older frame leaves the file at
// once. Start-up gives it as soon as the box is open.
void keepPlainPasswordsOut(Box* profiles);
// The protected password of a stored profile text when it cannot be opened (the key file was
// replaced or cannot be read); none when it opens, is plain or empty, or the text is unreadable.
std::optional<QString> unopenedPassword(const std::optional<QString>& profileText, const QString& clientId);

} // namespace mqtt_profile_password
