/*
 * Reads a playlist in the cloud's form and writes it with its media in the device's form. The two
 * directions are not mirror images for the media: reading goes through a field table, writing
 * builds a Media item from the kept values and a position.
 */
#include "entity/playlist.h"

#include "entity/v3/media.h"
#include "platform/cloud_urls.h"

using namespace jsonmodel;

namespace {
using M = MediaPlayList;
using P = playlist::Playlist;

// The checkOnly keys must be there with the right type, but have no member to land in.
const auto kMediaFields
    = fields(required("ID", &M::ID), checkOnly<Codec<QString>>("Name"), required("Type", &M::Type),
        checkOnly<Codec<QString>>("URL"), checkOnly<AnyNumber>("Value"), required("Duration", &M::Duration),
        checkOnly<Codec<qint64>>("Seq"), required("Size", &M::Size), required("CS", &M::CS));

// Decoded as a list of cloud media, written as device items with a running index.
struct MediaItems : ListOf<Codec<MediaPlayList>> {
    static OrderedJson write(const QList<MediaPlayList>& medias)
    {
        OrderedJson out = OrderedJson::array();
        qint64 position = 0;
        // The index comes from the list order, as the cloud's "Seq" is not kept: three media get
        // 0, 1 and 2.
        for (const MediaPlayList& media : medias)
            out.push_back(media.toJson(position++));
        return out;
    }
};

// "Medias" names its codec because MediaPlayList::toJson() needs a position, which MediaItems
// supplies.
const auto kPlaylistFields
    = fields(required("ID", &P::ID), required("Name", &P::Name), required("Description", &P::Description),
        required("Onwer", &P::Onwer), required("Level", &P::Level), required("Duration", &P::Duration),
        required("CreatedAt", &P::CreatedAt), required("Private", &P::Private), required("State", &P::State),
        required<MediaItems>("Medias", &P::Medias));
} // namespace

MediaPlayList MediaPlayList::fromJson(const OrderedJson& json)
{
    return decodeRecord<MediaPlayList>(json, kMediaFields);
}

OrderedJson MediaPlayList::toJson(qint64 position) const
{
    // Values go to Media's members by position; several are qint64, so swapping two would still
    // compile.
    const Media item { ID, position, Type, Size, CS, Duration,
        GlobalVariable::apiMediaUrl() + QString::number(ID) };
    return item.toJson();
}

namespace playlist {
Playlist Playlist::fromJson(const OrderedJson& json)
{
    return decodeRecord<Playlist>(json, kPlaylistFields);
}
OrderedJson Playlist::toJson() const
{
    return encodeRecord(*this, kPlaylistFields);
}
} // namespace playlist
