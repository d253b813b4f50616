#pragma once

// The box data file format: a plain sequence of checksummed frames, no header, little-endian.
//   u32 frame length (whole frame) | u8 key type | key | [u8 value type | value] | u32 CRC-32
// A frame that ends right after its key deletes that key.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

namespace store_frame {

// Integer keys (key type 0) sort before text keys (key type 1); text keys compare by UTF-16 code
// units, which is what QString's ordering does.
using BoxKey = std::variant<quint32, QString>;

enum ValueType : quint8 {
    NoneValue = 0,
    TextValue = 4,
};

// The value type ids the format defines; any other id makes a frame malformed.
bool isDefinedValueType(quint8 type);

// CRC-32 (IEEE 802.3, reflected, init and final XOR 0xFFFFFFFF). Chain calls by passing the
// previous result as `crc`.
quint32 crc32(const char* data, qsizetype size, quint32 crc = 0);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const char* data, qsizetype size);

// Text key limit: the key length field is one byte.
constexpr qsizetype kMaxKeyBytes = 255;

// Where an appended frame's parts lie, relative to its start.
struct Appended {
    quint32 length = 0;
    quint32 textStart = 0;
    quint32 textSize = 0;
};

// Appends a text-key frame, encoding straight into `out`: a text value frame, or a deletion
// frame when `value` is null. Appends nothing and returns none when the key is longer than
// 255 bytes of UTF-8. Values must stay within 2^29 UTF-16 units (checked by the caller), so
// the frame length fits its 32 bits.
std::optional<Appended> appendFrame(QByteArray& out, QStringView key, const QStringView* value);

struct Frame {
    BoxKey key;
    qint64 offset = 0;
    quint32 length = 0;
    bool deletion = false;
    quint8 valueType = NoneValue;
    // A text value's UTF-8 bytes: textSize bytes at offset + textStart. Left in the caller's
    // buffer, so opening a box does not convert every value it will perhaps never read.
    quint32 textStart = 0;
    quint32 textSize = 0;
};

struct ReadResult {
    qint64 goodLength = 0; // bytes covered by whole, checksummed frames
    QString refusal; // non-empty: a checksummed frame is malformed and the box must not open
};

// Walks the frames from offset 0 and hands each good one to `visit`, in file order. Stops at the
// first frame that is cut, shorter than 8 bytes or fails its checksum (goodLength is its offset),
// or at a checksummed frame that is malformed (refusal set).
ReadResult readFrames(const char* data, qint64 size, const std::function<void(Frame&)>& visit);

} // namespace store_frame
