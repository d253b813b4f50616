#include "bloc/bloc_home.h"

#include "platform/debug_log.h"

BlocHome::BlocHome()
{
    debugLog(QStringLiteral("Run BlocHome"));
    initSetting();
}

BlocHome::~BlocHome() = default;

void BlocHome::dispose()
{
    streamMessage().close();
}

void BlocHome::initSetting() { }
