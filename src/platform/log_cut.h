#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace log_secrets {
class Matcher;
}

// The debug log's bound on a line, so that no text costs the writer more than 64 KiB of it: a line
// over 64 KiB (in UTF-8, as it is written) is written as its first 64 KiB, to the last whole
// character, then " [cut to 64 KiB of N bytes]" with its whole size. A reply body is cut the same
// way before it is even decoded. A cut shows nothing of a secret: a value the tool holds that it
// would split is masked whole (the line then runs on to the end of its mask), and a URL's password
// that it shortens before its "@" is masked too.
namespace log_cut {

inline constexpr qsizetype kWholeBytes = 64 * 1024;

// The text's size in UTF-8 as the log writes it (an unpaired surrogate as one byte, "?").
qsizetype utf8Size(QStringView text);

// The line cut, when the writer cuts it, masked where the cut needs it (the writer masks all it
// writes afterwards), `held` being the secrets held now; none when it is written as it is: it is
// 64 KiB or less.
std::optional<QString> cutLine(QStringView line, const log_secrets::Matcher* held);

// A reply body as a log line shows it: `shown` of the whole body up to 64 KiB (its UTF-8 text
// without one); of a longer one, `shown` of its first 64 KiB (to the last whole UTF-8 character),
// cut as a line is, N being its size in bytes.
using Shown = QString (*)(const QByteArray&);
QString cutBody(const QByteArray& body, Shown shown = nullptr);

} // namespace log_cut
