/*
 * Logs the bloc's creation and, on dispose, closes its three text streams.
 */
#include "bloc/bloc_v2_to_v3.h"

#include "platform/debug_log.h"

BlocTarnV2ToV3::BlocTarnV2ToV3()
{
    debugLog(QStringLiteral("Run BlocTarnV2ToV3"));
}

void BlocTarnV2ToV3::dispose()
{
    streamText1().close();
    streamText2().close();
    streamText3().close();
}
