#pragma once

#include <QString>

// Streamback URLs. The stored URL never holds the Icecast source password: that is a credential
// of the settings record, put back only where a device command needs the source URL.
namespace streamback {

// "icecast://source@HOST:1724/dorvik_test", HOST from the deployment configuration.
QString defaultSourceUrl();
// The source URL with the password in its user part ("icecast://source:PASSWORD@HOST..."), the
// rest as stored, so takePassword takes the same password back; unchanged when the password is
// empty or the URL is not an icecast one.
QString withSourcePassword(const QString& url, const QString& password);
// What a listener plays: scheme "http", no user part; other URLs unchanged.
QString listenerUrl(const QString& url);

// A URL as typed, split into the text without ":" and the password, and the password it held,
// its "%" escapes decoded (empty when none, the URL then unchanged); the settings dialog moves
// the password into the credential. The user part is read as platform/url_user_part.h says; the
// blanks around the URL are not part of it. Not `readable` when a password may be there but no
// host follows it in either reading: the URL is then returned unchanged, nothing taken.
struct TypedUrl {
    QString url;
    QString password;
    bool readable = true;
};
TypedUrl takePassword(const QString& typed);

} // namespace streamback
