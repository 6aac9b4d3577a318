#pragma once

#include <mutex>

namespace quovex::core {

/** Data shared between threads, kept with its mutex: the only way to the value
 *  is a handle from lock(), which holds the mutex while it lives. */
template <typename T>
class Guarded {
public:
    template <typename V>
    class Handle {
    public:
        Handle(std::mutex &mutex, V &value) : lock_(mutex), value_(&value) {}
        V *operator->() const { return value_; }
        V &operator*() const { return *value_; }

    private:
        std::unique_lock<std::mutex> lock_;
        V *value_;
    };

    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    Handle<T> lock() { return Handle<T>(mutex_, value_); }
    Handle<const T> lock() const { return Handle<const T>(mutex_, value_); }
    /** A copy of the value, taken under the lock. */
    T copy() const { return *lock(); }

private:
    mutable std::mutex mutex_;
    T value_{};
};

} // namespace quovex::core
