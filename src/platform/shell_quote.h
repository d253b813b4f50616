#pragma once

#include <QString>

// A text as one word of a POSIX shell command sent over SSH: unchanged when it is empty or holds
// only ASCII letters, digits, ".", "_" and "-"; otherwise single-quoted, each "'" written "'\''".
QString shellQuote(const QString& text);
