#pragma once

#include "bloc/bloc_base.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

// Pairs a page with its bloc. The provider builds the bloc once, before the page, so the page
// can fetch it with BlocProvider<T>::of(this) in its constructor. When the provider goes, the
// page goes first (its destructor cancels its timers and subscriptions), then the bloc's
// dispose() runs, then the bloc is deleted. A provider placed in a router's view tells its bloc
// the moment the router takes it off the stack (BlocBase::leave), before it fades out.
class BlocProviderBase : public QWidget {
    Q_OBJECT
public:
    ~BlocProviderBase() override;

    BlocBase* bloc() const { return m_bloc.get(); }
    QWidget* page() const { return m_page; }

protected:
    explicit BlocProviderBase(QWidget* parent = nullptr);
    bool event(QEvent* event) override;
    void build(std::unique_ptr<BlocBase> bloc, const std::function<QWidget*(QWidget*)>& pageBuilder);

    // The bloc of the nearest provider above `widget` (itself included) whose bloc has type B.
    template <typename B> static B* find(const QWidget* widget)
    {
        for (const QWidget* w = widget; w; w = w->parentWidget())
            if (auto* provider = qobject_cast<const BlocProviderBase*>(w))
                if (auto* found = qobject_cast<B*>(provider->bloc()))
                    return found;
        return nullptr;
    }

private:
    std::unique_ptr<BlocBase> m_bloc;
    QPointer<QWidget> m_page;
    bool m_watchingRoute = false;
};

template <typename T> class BlocProvider : public BlocProviderBase {
public:
    using BlocBuilder = std::function<std::unique_ptr<T>()>;
    using PageBuilder = std::function<QWidget*(QWidget* parent)>;

    BlocProvider(BlocBuilder blocBuilder, PageBuilder pageBuilder, QWidget* parent = nullptr)
        : BlocProviderBase(parent)
    {
        build(blocBuilder(), pageBuilder);
    }

    // Pages call this once, when they start; the route table guarantees a provider is there.
    static T* of(const QWidget* widget) { return find<T>(widget); }

    T* typedBloc() const { return static_cast<T*>(bloc()); }
};
