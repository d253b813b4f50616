/*
 * Converts a login reply to and from JSON through a single field table, which both directions
 * share.
 */
#include "entity/user_login.h"

using namespace jsonmodel;

namespace {
using R = UserLogin;
// No key has a fallback, so a default such as role 0 never stands in for a missing one.
const auto kFields = fields(required("token", &R::token), required("user_id", &R::user_id),
    required("user_name", &R::user_name), required("full_name", &R::full_name), required("role", &R::role),
    required("expire_date", &R::expire_date), required("notification_mode", &R::notification_mode),
    required("require_change_password", &R::require_change_password));
} // namespace

UserLogin UserLogin::fromJson(const OrderedJson& json)
{
    return decodeRecord<UserLogin>(json, kFields);
}
OrderedJson UserLogin::toJson() const
{
    return encodeRecord(*this, kFields);
}
