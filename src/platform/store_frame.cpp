#include "platform/store_frame.h"

#include <array>
#include <cstring>

namespace store_frame {

namespace {

// Slicing-by-8 tables: the box is checksummed whole at every open, so the CRC sets its speed.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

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
        for (int s = 1; s < 8; ++s)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

constexpr CrcTables kTables = makeTables();

quint32 readU32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

void appendU32(QByteArray& out, quint32 v)
{
    const char b[4] = { char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24) };
    out.append(b, 4);
}

} // namespace

bool isDefinedValueType(quint8 type)
{
    return type <= 12 || (type >= 16 && type <= 18);
}

quint32 crc32(const char* data, qsizetype size, quint32 crc)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    crc = ~crc;
    while (size >= 8) {
        const quint32 lo
            = (quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24) ^ crc;
        crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF]
            ^ kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]]
            ^ kTables[0][p[7]];
        p += 8;
        size -= 8;
    }
    while (size-- > 0)
        crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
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

void appendFrame(QByteArray& out, const QByteArray& keyUtf8, const QByteArray* valueUtf8)
{
    const qsizetype start = out.size();
    const qsizetype length = 4 + 2 + keyUtf8.size() + (valueUtf8 ? 1 + 4 + valueUtf8->size() : 0) + 4;
    appendU32(out, quint32(length));
    out.append(char(1));
    out.append(char(keyUtf8.size()));
    out.append(keyUtf8);
    if (valueUtf8) {
        out.append(char(TextValue));
        appendU32(out, quint32(valueUtf8->size()));
        out.append(*valueUtf8);
    }
    appendU32(out, crc32(out.constData() + start, out.size() - start));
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
        frame.text.clear();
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
                frame.text = QString::fromUtf8(p + 4, m);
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
