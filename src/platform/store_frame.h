#pragma once

// The box data file format: a plain sequence of checksummed frames, no header, little-endian.
//   u32 frame length (whole frame) | u8 key type | key | [u8 value type | value] | u32 CRC-32
// A frame that ends right after its key deletes that key.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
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

// Appends a text-key frame: a text value frame, or a deletion frame when `value` is null.
// The caller checks the key length.
void appendFrame(QByteArray& out, const QByteArray& keyUtf8, const QByteArray* valueUtf8);

struct Frame {
    BoxKey key;
    qint64 offset = 0;
    quint32 length = 0;
    bool deletion = false;
    quint8 valueType = NoneValue;
    QString text; // the value when valueType is TextValue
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
