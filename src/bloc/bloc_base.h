#pragma once

#include <QObject>

// The base of every page bloc. A bloc lives on the window thread exactly as long as its page:
// the provider builds it when the page starts and, once the page's own teardown has run, calls
// dispose() and deletes it.
//
// Coroutines of a bloc hold a QPointer to it and return when it is null after any co_await:
//
//     QCoro::Task<> BlocX::getDeviceInfo()
//     {
//         QPointer<BlocX> self(this);
//         auto reply = co_await http.get(...);
//         if (!self)
//             co_return; // the page went while the request ran
//         sinkDeviceInfo(...);
//     }
class BlocBase : public QObject {
    Q_OBJECT
public:
    explicit BlocBase(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    ~BlocBase() override = default;

    // Closes the streams the bloc's page listened to; each bloc says which.
    virtual void dispose() = 0;
};
