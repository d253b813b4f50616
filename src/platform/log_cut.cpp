#include "platform/log_cut.h"

#include "platform/log_mask.h"
#include "platform/log_secrets.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace log_cut {

namespace {

// Past the cut, what the held values' mask reads to find one that the cut splits: room for a
// value of a few hundred characters in its longest form.
constexpr qsizetype kHeldLookahead = 4096;

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

int utf8Bytes(char16_t unit)
{
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

// Where the first 64 KiB of the line end: after the last whole character that fits.
qsizetype cutAt(QStringView line)
{
    qsizetype at = 0;
    qsizetype bytes = 0;
    while (at < line.size()) {
        const QChar c = line[at];
        const bool pair = c.isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate();
        const int size = pair ? 4 : c.isSurrogate() ? 1 : utf8Bytes(c.unicode());
        if (bytes + size > kWholeBytes)
            break;
        bytes += size;
        at += pair ? 2 : 1;
    }
    return at;
}

// `part`, the start of a text of `bytes` that `following` goes on, as the log shows it cut.
QString cut(const QString& part, QStringView following, qsizetype bytes, const log_secrets::Matcher* held)
{
    QString masked = part;
    bool split = false;
    if (held) {
        // The cut may fall inside a held value, which the writer would then not know for one.
        // Masked with what follows the cut, such a part differs from the part masked alone where
        // that value starts: it is shown up to the end of that value's mask (a little more than
        // 64 KiB, none of the value).
        masked = held->masked(part);
        const QString joined = held->masked(QString(part).append(following));
        if (!joined.startsWith(masked)) {
            const qsizetype differs
                = std::mismatch(masked.begin(), masked.end(), joined.begin(), joined.end()).first
                - masked.begin();
            const qsizetype mask
                = joined.indexOf(log_mask::kMask, std::max<qsizetype>(0, differs - log_mask::kMask.size()));
            if (mask >= 0) {
                masked = joined.first(mask + log_mask::kMask.size());
                split = true;
            }
        }
    }
    // The cut may fall inside a URL before its "@": the part is masked as if an "@" followed it,
    // so that what shows of a password cut short is masked too. That rule reads the part with the
    // held values masked, so that it never cuts one in two. Where it masks nothing and no value
    // was split, the part is handed back as it came: the writer masks the held values in the
    // whole line.
    QString guarded = log_mask::withUrlPasswordsMasked(masked + QLatin1Char('@'));
    guarded.chop(1);
    const QString& shown = split || guarded != masked ? guarded : part;
    return shown + QStringLiteral(" [cut to 64 KiB of %1 bytes]").arg(bytes);
}

} // namespace

qsizetype utf8Size(QStringView text)
{
    // Blocks of a fixed length, which the compiler makes vector code of: a surrogate counted as 2
    // bytes (right for those of a pair); where there are any, each unpaired one is counted again.
    const char16_t* units = text.utf16();
    const auto count = [](char16_t unit, auto& bytes, auto& surrogates) {
        const bool surrogate = (unit & 0xF800) == 0xD800;
        bytes += 1 + (unit >= 0x80) + (unit >= 0x800) - surrogate;
        surrogates += surrogate;
    };
    constexpr qsizetype kBlock = 64;
    std::size_t bytes = 0;
    std::size_t surrogates = 0;
    qsizetype at = 0;
    for (; at + kBlock <= text.size(); at += kBlock) {
        std::uint16_t blockBytes = 0; // 3 bytes a unit at most
        std::uint16_t blockSurrogates = 0;
        for (qsizetype i = 0; i < kBlock; ++i)
            count(units[at + i], blockBytes, blockSurrogates);
        bytes += blockBytes;
        surrogates += blockSurrogates;
    }
    for (; at < text.size(); ++at)
        count(units[at], bytes, surrogates);
    if (surrogates == 0)
        return qsizetype(bytes);
    for (at = 0; at < text.size(); ++at) {
        if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
            ++at;
        else if (text[at].isSurrogate())
            --bytes;
    }
    return qsizetype(bytes);
}

std::optional<QString> cutLine(QStringView line, const log_secrets::Matcher* held)
{
    // No unit takes more than 3 bytes.
    if (line.size() <= kWholeBytes / 3)
        return std::nullopt;
    const qsizetype bytes = utf8Size(line);
    if (bytes <= kWholeBytes)
        return std::nullopt;
    const qsizetype at = cutAt(line);
    return cut(line.first(at).toString(), line.sliced(at).first(std::min(kHeldLookahead, line.size() - at)),
        bytes, held);
}

QString cutBody(const QByteArray& body, Shown shown)
{
    const auto text
        = [shown](const QByteArray& bytes) { return shown ? shown(bytes) : QString::fromUtf8(bytes); };
    if (body.size() <= kWholeBytes)
        return text(body);
    qsizetype end = kWholeBytes;
    while (end > kWholeBytes - 3 && isContinuation(body.at(end)))
        --end;
    const std::shared_ptr<const log_secrets::Matcher> held = log_secrets::held();
    return cut(
        text(body.first(end)), QString::fromUtf8(body.mid(end, kHeldLookahead)), body.size(), held.get());
}

} // namespace log_cut
