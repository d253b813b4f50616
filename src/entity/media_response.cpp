/*
 * Maps a media library page and its items to JSON and back. Each record has one table of keys and
 * members, which its fromJson() and toJson() share, so a key is added or renamed in one place for
 * both directions.
 */
#include "entity/media_response.h"

using namespace jsonmodel;

namespace {
using F = MediaFileInfo;
const auto kItemFields
    = fields(required("mid", &F::mid), required("name", &F::name), required("index", &F::index),
        required("type", &F::type), required("size", &F::size), required("cs", &F::cs),
        required("duration", &F::duration), required("url", &F::url), required("created", &F::created),
        required("visibility", &F::visibility), required("created_by", &F::created_by));
// Only "offset" may be missing: {"total": 0, "items": []} reads as an empty page at offset 0.
const auto kPageFields = fields(required("total", &MediaResponse::total),
    orElse("offset", &MediaResponse::offset, 0), required("items", &MediaResponse::items));
} // namespace

MediaFileInfo MediaFileInfo::fromJson(const OrderedJson& json)
{
    return decodeRecord<MediaFileInfo>(json, kItemFields);
}
OrderedJson MediaFileInfo::toJson() const
{
    return encodeRecord(*this, kItemFields);
}
MediaResponse MediaResponse::fromJson(const OrderedJson& json)
{
    return decodeRecord<MediaResponse>(json, kPageFields);
}
OrderedJson MediaResponse::toJson() const
{
    return encodeRecord(*this, kPageFields);
}
