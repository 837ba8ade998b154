#pragma once

// Member-function callbacks that widgets and animations run by name or hand
// over directly, and the record a callback receives.
//
// Ownership: a functor has one owner, the registry or the animation it was
// handed to. Thread: main thread only.

#include <memory>
#include <type_traits>

class hxAnimationContainer;
class hxWidget;

// What a callback receives. `sender` is the widget that raised the event and
// is null for an animation's finish, whose container is in `animation`
// instead, so a handler comparing `sender` with its widgets never mistakes
// one for the other. Fields an event does not fill are zero.
struct hxWidgetEvent {
    hxWidget* sender = nullptr;
    int x = 0;           // in the widget's own coordinates
    int y = 0;
    int button = 0;      // 0 left, 1 right, 2 middle
    int clickCount = 0;
    hxAnimationContainer* animation = nullptr;

    bool IsFromWidget() const { return sender != nullptr; }
    bool IsFromAnimation() const { return animation != nullptr; }
};

// A callback may also run with a null record (game code running a callback
// by name outside any event); such a callback must not read it.
class ThxFunctorBase {
public:
    virtual ~ThxFunctorBase() = default;
    virtual void Call(hxWidgetEvent* event) = 0;
};

// Calls a member function of T on one object. The native member pointer
// carries the this-adjustment of classes with several bases and dispatches
// virtual functions on the object's dynamic type.
template <class T>
class ThxFunctor final : public ThxFunctorBase {
public:
    using Member = void (T::*)(hxWidgetEvent*);

    ThxFunctor(T* object, Member member) : m_pObject(object), m_pMember(member) {}

    void Call(hxWidgetEvent* event) override { (m_pObject->*m_pMember)(event); }

private:
    T* m_pObject;
    Member m_pMember;
};

// Binds `member` to `object`. The functor is made for the class that
// declares the member, with the object converted to that base first, so a
// member of a second base class is called with that base's own this.
template <class T, class Owner>
    requires std::is_base_of_v<Owner, T>
std::unique_ptr<ThxFunctorBase> hxMakeFunctor(T* object, void (Owner::*member)(hxWidgetEvent*))
{
    return std::make_unique<ThxFunctor<Owner>>(static_cast<Owner*>(object), member);
}
