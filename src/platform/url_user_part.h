#pragma once

#include <QStringView>

// The reading of a typed URL's user part, for taking the password out of it. It works on the
// text as written, so the positions index into it and nothing is re-encoded.
//
// First as URLs are read: the authority runs from "scheme://" to the first "/", "?" or "#"; its
// last "@" ends the user part, whose first ":" starts the password. That reading holds when the
// rest of the authority is a host with an optional port of digits, and the authority is not a
// bare "name:" cut short by a "/", "?" or "#" with an "@" after it (a password that starts with
// one of them). Where it does not hold, and the user part holds a ":" (or the authority holds no
// "@"), the user name runs to the first ":" and the password to the last "@" followed by a host
// and optional port up to the next "/", "?", "#" or the end: a raw "/", "?" or "#" in the password
// cut the authority short. A host is any text without blanks, "@", "/", "?" or "#", or an IP
// literal in brackets.
struct UrlUserPart {
    enum class Reading {
        None, // no "scheme://", or no user part: nothing to take
        UserPart, // the user part's positions below hold
        Unreadable, // a password may be there, but neither reading finds a host after it
    };
    Reading reading = Reading::None;
    qsizetype user = 0; // the user name's first character
    qsizetype colon = -1; // the ":" that starts the password; -1 when there is none
    qsizetype at = 0; // the "@" that ends the user part
    // The host and port read, from `host` to `hostEnd`; -1 when no sound host was read.
    qsizetype host = -1;
    qsizetype hostEnd = -1;

    bool hasPassword() const { return reading == Reading::UserPart && colon >= 0; }
    bool hasHost() const { return host >= 0; }
    // The password as written (escapes kept); empty without one.
    QStringView password(QStringView url) const
    {
        return hasPassword() ? url.sliced(colon + 1, at - colon - 1) : QStringView();
    }
    QStringView hostAndPort(QStringView url) const
    {
        return hasHost() ? url.sliced(host, hostEnd - host) : QStringView();
    }
};

// Both readings, as the tool reads a URL typed or stored.
UrlUserPart urlUserPart(QStringView url);
// As URLs are read and nothing else, as a device reads the URL it gets.
UrlUserPart standardUrlUserPart(QStringView url);
// The user part as URLs read it whatever follows its last "@", for a URL in which neither reading
// finds a sound host: nothing (Reading::None) when an "@" stands after the authority, where another
// reading could end the password. The host is not read.
UrlUserPart userPartBeforeAnyHost(QStringView url);
// False when two readings find a host but not the same host, port and password: the reading as
// URLs are read, and the password running from the user name's first ":" to any "@" followed by
// a host (the last one is the second reading above). The password a technician meant cannot then
// be told: a raw "/", "?" or "#" in it with a host-like text before it ("source:2024/pw@host"),
// two "@" each followed by a host ("source:pw@ss/word@host", "source:p/w@host/x@y"), or an "@"
// after the host ("source:pw@host/live@128k", "host:1724/live@128k"). A URL that only one
// reading can read reads one way.
bool readsOneWay(QStringView url);
