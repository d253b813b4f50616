// Box reader: any bytes must walk without a crash, and what it accepts must be consistent with
// what the writer produces.
#include "platform/store_frame.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    qint64 expected = 0;
    const store_frame::ReadResult result
        = store_frame::readFrames(bytes, qint64(size), [&](store_frame::Frame& frame) {
              // Frames are contiguous from offset 0.
              if (frame.offset != expected || frame.length < 8)
                  std::abort();
              expected += frame.length;
              // A text frame whose text fills it is exactly what the writer makes of it.
              const auto* key = std::get_if<QString>(&frame.key);
              if (key && (frame.deletion || frame.valueType == store_frame::TextValue)) {
                  const QString value
                      = QString::fromUtf8(bytes + frame.offset + frame.textStart, frame.textSize);
                  const QStringView view(value);
                  QByteArray again;
                  if (!store_frame::appendFrame(again, *key, frame.deletion ? nullptr : &view))
                      std::abort(); // every key read fits the key length field
                  const QByteArray original(bytes + frame.offset, frame.length);
                  if (again.size() == original.size() && again != original)
                      std::abort();
              }
          });
    if (result.goodLength > qint64(size))
        std::abort();
    if (result.refusal.isEmpty() && result.goodLength != expected)
        std::abort();
    return 0;
}
