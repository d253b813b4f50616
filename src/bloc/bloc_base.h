#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

// The base of every page bloc. A bloc lives on the window thread exactly as long as its page:
// the provider builds it when the page starts and, once the page's own teardown has run, calls
// dispose() and deletes it.
//
// A page leaves when the router takes it off its stack; it fades out for a while after that, and
// its bloc with it. From the moment it leaves, nothing that arrives or finishes acts for it: every
// coroutine of a bloc (or of a piece inside one) holds an OwnerGuard and returns when it is false
// after any co_await:
//
//     QCoro::Task<> BlocX::getDeviceInfo()
//     {
//         OwnerGuard<BlocX> self(this);
//         auto reply = co_await http.get(...);
//         if (!self)
//             co_return; // the page left, or went, while the request ran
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

    // The page has left the route stack (its provider calls it then, once; later calls do
    // nothing). Every OwnerGuard on the bloc is false from now on.
    void leave()
    {
        if (*m_left)
            return;
        *m_left = true;
        left();
    }
    bool hasLeft() const { return *m_left; }

    // Whether the bloc `object` belongs to (itself, or the nearest bloc among its parents) has
    // left its page; null for an object in no bloc. It outlives the bloc.
    static std::shared_ptr<const bool> leftFlagOf(const QObject* object)
    {
        for (const QObject* o = object; o; o = o->parent())
            if (auto* bloc = qobject_cast<const BlocBase*>(o))
                return bloc->m_left;
        return nullptr;
    }

protected:
    // What a bloc ends of its own when its page leaves, besides its guards.
    virtual void left() { }

private:
    std::shared_ptr<bool> m_left = std::make_shared<bool>(false);
};

// What a coroutine checks after each co_await: true while `object` exists and the bloc it belongs
// to has not left its page. Copyable; it never keeps the object alive.
template <class T> class OwnerGuard {
public:
    OwnerGuard(T* object = nullptr)
        : m_object(object)
        , m_left(BlocBase::leftFlagOf(object))
    {
    }

    explicit operator bool() const { return m_object && !(m_left && *m_left); }
    T* operator->() const { return m_object.data(); }
    T* get() const { return m_object.data(); }

private:
    QPointer<T> m_object;
    std::shared_ptr<const bool> m_left;
};
