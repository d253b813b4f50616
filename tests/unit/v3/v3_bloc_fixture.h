#pragma once

#include "fakes/fake_http_server.h"
#include "fakes/fake_v3_device.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "utils/global_variable.h"

#include <QHostAddress>
#include <QtGlobal>

// What a v3-family bloc talks to, in a private HOME: the fake device on `deviceHost` as the
// device address, and a fake administration server that the deployment points at. Each suite
// adds the administration routes its bloc needs.
struct V3BlocFixture {
    TestHome home;
    TestStore store;
    TestDeployment deployment;
    FakeHttpServer admin;
    FakeV3Device device;

    explicit V3BlocFixture(const QHostAddress& deviceHost = QHostAddress(QStringLiteral("127.0.0.1")))
    {
        GlobalVariable::setHttpHeadersVirelAdmin({});
        if (!admin.listen() || !device.listen(deviceHost))
            qFatal("no port for the fakes");
        deployment.set(QStringLiteral("servers/admin_base_url"), admin.baseUrl());
        GlobalVariable::deviceAddress = device.baseUrl();
    }
};
