// Feeds arbitrary bytes to every record decoder. A body either fails with one of the two JSON
// error kinds or decodes; anything else escapes and aborts. A decoded record must write out
// without failing and, where its written form is its read form, read back to itself.

#include "entity/enc/device_about_enc.h"
#include "entity/enc/device_gsm_enc.h"
#include "entity/enc/device_info_enc.h"
#include "entity/enc/device_player_enc.h"
#include "entity/enc/device_status_enc.h"
#include "entity/enc/enc_v3_info.h"
#include "entity/media_response.h"
#include "entity/mqtt_client_info.h"
#include "entity/playlist.h"
#include "entity/user_login.h"
#include "entity/v2/device_about.h"
#include "entity/v2/device_class_d.h"
#include "entity/v2/device_info.h"
#include "entity/v2/device_player.h"
#include "entity/v2/device_status.h"
#include "entity/v3/bootstrap.h"
#include "entity/v3/device_ioct.h"
#include "entity/v3/v3_about.h"
#include "entity/v3/v3_class_d.h"
#include "entity/v3/v3_gsm.h"
#include "entity/v3/v3_info.h"
#include "entity/v3/v3_player.h"
#include "entity/v3/v3_setting.h"
#include "entity/v3/v3_status.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

enum class WrittenForm { ReadsBack, Differs };

template <class R, WrittenForm form = WrittenForm::ReadsBack> void feed(const OrderedJson& json)
{
    try {
        const R record = R::fromJson(json);
        const QByteArray written = encodeJson(record.toJson());
        if constexpr (form == WrittenForm::ReadsBack) {
            if (!(R::fromJson(decodeJson(written)) == record))
                std::abort();
        }
    } catch (const JsonTypeError&) {
    } catch (const JsonFormatError&) {
    }
}

void feedMediaPlayList(const OrderedJson& json)
{
    try {
        (void)encodeJson(MediaPlayList::fromJson(json).toJson(0));
    } catch (const JsonTypeError&) {
    } catch (const JsonFormatError&) {
    }
}

void feedAll(const OrderedJson& json)
{
    feed<V3Info>(json);
    feed<V3Status>(json);
    feed<V3About>(json);
    feed<SystemInfo>(json);
    feed<V3Gsm>(json);
    feed<V3Setting>(json);
    feed<V3ClassD>(json);
    feed<V3Player>(json);
    feed<Playlist>(json);
    feed<V3PlayerString>(json);
    feed<PlaylistString>(json);
    feed<DeviceIoct>(json);
    feed<Port>(json);
    feed<DeviceInfo>(json);
    feed<DeviceStatus>(json);
    feed<DeviceAbout>(json);
    feed<V2SystemInfo>(json);
    feed<DeviceClassD>(json);
    feed<DevicePlayer>(json);
    feed<EncV3Info>(json);
    feed<DeviceInfoEnc>(json);
    feed<DeviceStatusEnc>(json);
    feed<DeviceAboutEnc>(json);
    feed<DeviceGsmEnc>(json);
    feed<DevicePlayerEnc>(json);
    feed<Bootstrap>(json);
    feed<MainfluxChannel>(json);
    feed<UserLogin>(json);
    feed<MqttClientInfo>(json);
    feed<MediaResponse>(json);
    feed<MediaFileInfo>(json);
    feed<playlist::Playlist, WrittenForm::Differs>(json); // its media come back as device items
    feedMediaPlayList(json);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("TZ", "ICT-7");
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialised = [] { return LLVMFuzzerInitialize(nullptr, nullptr) == 0; }();
    (void)initialised;
    OrderedJson json;
    try {
        json = decodeJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const JsonFormatError&) {
        return 0;
    }
    feedAll(json);
    // Nested records are reached on their own too, so that a mutation deep inside a seed
    // still meets the decoder of the block it sits in.
    if (json.is_object()) {
        for (const auto& [key, value] : json.items())
            feedAll(value);
    }
    return 0;
}
