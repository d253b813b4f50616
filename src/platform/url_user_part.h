#pragma once

#include <QStringView>

// The reading of a typed URL's user part, for taking the password out of it. It works on the
// text as written, so the positions index into it and nothing is re-encoded.
//
// First as URLs are read: the authority runs from "scheme://" to the first "/", "?" or "#"; its
// last "@" ends the user part, whose first ":" starts the password. That reading holds when the
// rest of the authority is a host with an optional port of digits. Where it is not (a raw "/",
// "?" or "#" in the password cut the authority short, so the "port" is not a number), the user
// name runs to the first ":" and the password to the last "@" followed by a host and optional
// port up to the next "/", "?", "#" or the end. A host is any text without blanks, "@", "/", "?"
// or "#", or an IP literal in brackets.
struct UrlUserPart {
    enum class Reading {
        None, // no "scheme://", or no user part: nothing to take
        UserPart, // the positions below hold
        Unreadable, // a password may be there, but neither reading finds a host after it
    };
    Reading reading = Reading::None;
    qsizetype user = 0; // the user name's first character
    qsizetype colon = -1; // the ":" that starts the password; -1 when there is none
    qsizetype at = 0; // the "@" that ends the user part

    bool hasPassword() const { return reading == Reading::UserPart && colon >= 0; }
    // The password as written (escapes kept); empty without one.
    QStringView password(QStringView url) const
    {
        return hasPassword() ? url.sliced(colon + 1, at - colon - 1) : QStringView();
    }
};

UrlUserPart urlUserPart(QStringView url);
