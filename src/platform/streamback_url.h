#pragma once

#include <QString>

// Streamback URLs. The stored URL never holds the Icecast source password: that is a credential
// of the settings record, put back only where a device command needs the source URL.
namespace streamback {

// "icecast://source@HOST:1724/dorvik_test", HOST from the deployment configuration.
QString defaultSourceUrl();
// The source URL with the password in its user part ("icecast://source:PASSWORD@HOST..."), the
// rest as stored, so takePassword takes the same password back; without a password put in when
// the password is empty, the URL is not an icecast one or no host can be read in it. The blanks
// around a URL are never part of it: every URL comes back without them.
QString withSourcePassword(const QString& url, const QString& password);
// What a listener plays: scheme "http", no user part; other URLs as stored. Without the blanks
// around it.
QString listenerUrl(const QString& url);

// A URL as typed, split into the text without ":" and the password, and the password it held,
// its "%" escapes decoded (empty when none, the URL then unchanged); the settings dialog moves
// the password into the credential. The user part is read as platform/url_user_part.h says; the
// blanks around the URL are not part of it, and the URL comes back without them. Not `readable`
// when a password may be there but no host follows it in either reading: the URL is then returned
// unchanged, nothing taken.
struct TypedUrl {
    QString url;
    QString password;
    bool readable = true;
};
TypedUrl takePassword(const QString& typed);
// As takePassword, for a URL as stored: where no reading finds a host after a password (a port
// typo, "host:17a4"), the password of the user part as URLs are read is taken all the same when
// no "@" after the authority could end it elsewhere, the host and port left as they are.
TypedUrl takeStoredPassword(const QString& stored);

// Whether the URL as typed (the blanks around it aside) reads one way: the reading as URLs are
// read and every reading of a password that runs to an "@" before a host find the same host, port
// and password, wherever they find one (see readsOneWay in platform/url_user_part.h). The
// settings dialog saves no other, since the password meant cannot be told.
bool readsOneWay(const QString& typed);

// Whether a device can be given the URL (as takePassword leaves it) with `password` put back, or
// with any password when it is empty: the URL put together by withSourcePassword, read as a
// device reads it, holds that password and the same host and port as the URL. An empty URL is
// usable (no streamback).
bool usable(const QString& url, const QString& password);

} // namespace streamback
