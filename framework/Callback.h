#pragma once
// A callback that binds a target object to one of its member functions taking the sender's event
// record. Holders keep their own clone; a null target makes the callback inert.
#include <memory>

class TCallback {
public:
    virtual ~TCallback() = default;
    virtual void Invoke(void* argument) const = 0;
    virtual std::unique_ptr<TCallback> Clone() const = 0;
    // The object the callback calls, so holders can drop every callback of one owner.
    virtual const void* GetTarget() const { return nullptr; }
};

template <class T>
class TCallbackFor final : public TCallback {
public:
    using Function = void (T::*)(void*);
    TCallbackFor(T* target, Function function) : target_(target), function_(function) {}
    void Invoke(void* argument) const override {
        if (target_ && function_) (target_->*function_)(argument);
    }
    std::unique_ptr<TCallback> Clone() const override { return std::make_unique<TCallbackFor>(target_, function_); }
    const void* GetTarget() const override { return target_; }

private:
    T* target_;
    Function function_;
};

template <class T>
TCallbackFor<T> MakeCallback(T* target, void (T::*function)(void*)) {
    return TCallbackFor<T>(target, function);
}
