#pragma once

#include <QStringView>

#include <optional>

// The one reading of a URL's user part, for every place that masks or takes its password. It
// works on the text as written, so the positions index into it and nothing is re-encoded.
//
// After "scheme://", a user name (no ":", "/", "?", "#", "@") then "@" is a user without a
// password; a user name then ":" starts a password that runs to the last "@" followed by a host
// with an optional port up to the next "/", "?", "#" or the end. So a password may hold any of
// "/?#@:", while "https://h:9000/f?id=svc@proj.example.com&x=1" still has no user part. A host
// alone after a path's "@" ("https://h:9000/x@y.example") reads as a password: for the log, the
// safe side.
struct UrlUserPart {
    qsizetype user = 0; // the user name's first character
    qsizetype colon = -1; // the ":" that starts the password; -1 when there is none
    qsizetype at = 0; // the "@" that ends the user part

    bool hasPassword() const { return colon >= 0; }
    // The password as written (escapes kept); empty without one.
    QStringView password(QStringView url) const
    {
        return hasPassword() ? url.sliced(colon + 1, at - colon - 1) : QStringView();
    }
};

// None when the URL has no "scheme://" or no user part.
std::optional<UrlUserPart> urlUserPart(QStringView url);
