#pragma once

// The secrets a busy tool holds while it logs: the debug log masks each by its value in every
// line, so a benchmark that logs holds as many. TARN_BENCH_SECRETS=N holds the first N of them (0
// for the figures without that mask).

#include "platform/log_secrets.h"

#include <QtGlobal>

#include <algorithm>
#include <iterator>

namespace bench {

inline constexpr const char* kHeldSecrets[] = {
    "Dv9pass-2024",
    "root!Ssh-77",
    "Sarn#ssh-9911",
    "superSecret-Admin1",
    "cl0ud-Pass-x7",
    "KEV_brokerPw88",
    "Sb7src-pw",
    "morvan-API-5512",
    "kestal*Pw-0042",
    "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ0YXJuIn0.c2lnbmF0dXJlLWlvdA",
    "2024 Qspring",
    "tok-8Hs2kQ9zLm4Xr7Pw1Vb6Nc3T",
    "5f0c7e1a-2b3d-4c5e-8f9a-0b1c2d3e4f50",
    "mqtt-pw-01a",
    "Broker#2pw",
    "emqx_pass_33",
    "hivemq-44-pw",
    "test.mosq.55",
    "tls-pw!66",
    "Qa'b\"c/77",
};
// Users whose "user:password" with the first four secrets the log masks as base64 too.
inline constexpr const char* kHeldUsers[] = { "admin", "root", "sarn", "superadmin" };

// Holds them (20 unless TARN_BENCH_SECRETS says otherwise); returns how many.
inline int holdSecrets()
{
    const int count = std::clamp(qEnvironmentVariableIsSet("TARN_BENCH_SECRETS")
            ? qEnvironmentVariableIntValue("TARN_BENCH_SECRETS")
            : int(std::size(kHeldSecrets)),
        0, int(std::size(kHeldSecrets)));
    log_secrets::Secrets secrets;
    for (int i = 0; i < count; ++i) {
        secrets.values.append(QString::fromUtf8(kHeldSecrets[i]));
        if (i < int(std::size(kHeldUsers)))
            secrets.logins.append({ QString::fromUtf8(kHeldUsers[i]), secrets.values.last() });
    }
    // In the login's slot: neither benchmark's code logs in, so nothing replaces them.
    log_secrets::hold(log_secrets::Holder::AdminLogin, secrets);
    return count;
}

} // namespace bench
