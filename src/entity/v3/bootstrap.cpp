/*
 * Maps the bootstrap reply and its channels to and from JSON. Each fromJson and toJson pair works
 * from one field table, so a key is declared once for both directions.
 */
#include "entity/v3/bootstrap.h"

using namespace jsonmodel;

namespace {
// "metadata" falls back to a JSON null, so a channel that lacks it still decodes.
const auto kChannelFields = fields(required("id", &MainfluxChannel::id),
    required("name", &MainfluxChannel::name), orElse("metadata", &MainfluxChannel::metadata, nullptr));
const auto kBootstrapFields = fields(required("mainflux_id", &Bootstrap::mainflux_id),
    required("mainflux_key", &Bootstrap::mainflux_key),
    required("mainflux_channels", &Bootstrap::mainflux_channels), writeOnly("content", &Bootstrap::content));
} // namespace

MainfluxChannel MainfluxChannel::fromJson(const OrderedJson& json)
{
    return decodeRecord<MainfluxChannel>(json, kChannelFields);
}
OrderedJson MainfluxChannel::toJson() const
{
    return encodeRecord(*this, kChannelFields);
}
Bootstrap Bootstrap::fromJson(const OrderedJson& json)
{
    return decodeRecord<Bootstrap>(json, kBootstrapFields);
}
OrderedJson Bootstrap::toJson() const
{
    return encodeRecord(*this, kBootstrapFields);
}
