#include "platform/store_frame.h"

#include <array>
#include <cstring>

#include <QStringEncoder>

namespace store_frame {

namespace {

// Slicing-by-16 tables: the box is checksummed whole at every open and every frame at every
// put, so the CRC sets much of the store's speed.
using CrcTables = std::array<std::array<quint32, 256>, 16>;

constexpr CrcTables makeTables()
{
    CrcTables t {};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (quint32 i = 0; i < 256; ++i)
        for (int s = 1; s < 16; ++s)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

constexpr CrcTables kTables = makeTables();

quint32 readU32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

void writeU32(char* p, quint32 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    p[2] = char((v >> 16) & 0xFF);
    p[3] = char(v >> 24);
}

} // namespace

bool isDefinedValueType(quint8 type)
{
    return type <= 12 || (type >= 16 && type <= 18);
}

quint32 crc32(const char* data, qsizetype size, quint32 crc)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto& t = kTables;
    crc = ~crc;
    while (size >= 16) {
        const quint32 a = readU32(data) ^ crc;
        const quint32 b = readU32(data + 4);
        const quint32 c = readU32(data + 8);
        const quint32 d = readU32(data + 12);
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24]
            ^ t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24]
            ^ t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^ t[3][d & 0xFF]
            ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
        data += 16;
        p += 16;
        size -= 16;
    }
    while (size-- > 0)
        crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool isValidUtf8(const char* data, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + size;
    while (p < end) {
        // Messages are mostly ASCII: skip eight such bytes at a time.
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90; // overlong
            else if (c == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i <= extra; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += extra + 1;
    }
    return true;
}

std::optional<Appended> appendFrame(QByteArray& out, QStringView key, const QStringView* value)
{
    // Room for the longest encoding, cut to size at the end: no temporary UTF-8 copies.
    const qsizetype start = out.size();
    out.resize(start + 4 + 2 + key.size() * 3 + (value ? 5 + value->size() * 3 : 0) + 4);
    char* const base = out.data() + start;
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    char* p = base + 6;
    char* const keyEnd = encoder.appendToBuffer(p, key);
    if (keyEnd - p > kMaxKeyBytes) {
        out.resize(start);
        return std::nullopt;
    }
    base[4] = char(1);
    base[5] = char(keyEnd - p);
    p = keyEnd;
    Appended appended;
    if (value) {
        *p++ = char(TextValue);
        char* const text = p + 4;
        char* const textEnd = encoder.appendToBuffer(text, *value);
        writeU32(p, quint32(textEnd - text));
        appended.textStart = quint32(text - base);
        appended.textSize = quint32(textEnd - text);
        p = textEnd;
    }
    appended.length = quint32(p - base + 4);
    writeU32(base, appended.length);
    writeU32(p, crc32(base, p - base));
    out.resize(start + appended.length);
    return appended;
}

ReadResult readFrames(const char* data, qint64 size, const std::function<void(Frame&)>& visit)
{
    ReadResult result;
    qint64 pos = 0;
    Frame frame;
    while (size - pos >= 4) {
        const quint32 length = readU32(data + pos);
        if (length < 8 || length > size - pos)
            break;
        const char* f = data + pos;
        if (crc32(f, length - 4) != readU32(f + length - 4))
            break;

        // The checksum is right, so whatever is wrong inside was written that way: refuse.
        const auto refuse = [&](const QString& why) {
            result.refusal = QStringLiteral("frame at offset %1: %2").arg(pos).arg(why);
            return result;
        };
        const char* p = f + 4;
        const char* end = f + length - 4;
        if (p == end)
            return refuse(QStringLiteral("too short for its key"));
        const auto keyType = quint8(*p++);
        if (keyType == 0) {
            if (end - p < 4)
                return refuse(QStringLiteral("too short for its key"));
            frame.key = readU32(p);
            p += 4;
        } else if (keyType == 1) {
            if (end - p < 1 || end - p - 1 < quint8(*p))
                return refuse(QStringLiteral("too short for its key"));
            const int n = quint8(*p++);
            if (!isValidUtf8(p, n))
                return refuse(QStringLiteral("key is not valid UTF-8"));
            frame.key = QString::fromUtf8(p, n);
            p += n;
        } else {
            return refuse(QStringLiteral("unknown key type %1").arg(keyType));
        }

        frame.offset = pos;
        frame.length = length;
        frame.deletion = p == end;
        frame.valueType = NoneValue;
        frame.textStart = 0;
        frame.textSize = 0;
        if (!frame.deletion) {
            frame.valueType = quint8(*p++);
            if (!isDefinedValueType(frame.valueType))
                return refuse(QStringLiteral("unknown value type %1").arg(frame.valueType));
            if (frame.valueType == TextValue) {
                if (end - p < 4 || readU32(p) > quint64(end - p - 4))
                    return refuse(QStringLiteral("text runs past the frame"));
                const quint32 m = readU32(p);
                if (!isValidUtf8(p + 4, m))
                    return refuse(QStringLiteral("text is not valid UTF-8"));
                frame.textStart = quint32(p + 4 - f);
                frame.textSize = m;
            }
            // Other defined types are kept as they lie; the frame length bounds them.
        }
        visit(frame);
        pos += length;
    }
    result.goodLength = pos;
    return result;
}

} // namespace store_frame
