#pragma once

#include "platform/http_client.h"

// Stand-in for the administration header set until the login's own lands.
namespace GlobalVariable {
inline http::Headers virelAdminHeaders;
inline http::Headers httpHeadersVirelAdmin()
{
    return virelAdminHeaders;
}
} // namespace GlobalVariable
