#pragma once
// A value, or the failure that stands in its place: what a call answers when
// it can fail. Expected<void, E> is done, or the failure.
//
//   Expected<std::int64_t, FileFailure> read = files.readAt(...);
//   if (!read) return read.failure();
//   use(*read);

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace orbitrant {

template <typename T, typename E>
class [[nodiscard]] Expected {
    static_assert(!std::is_convertible_v<T, E> && !std::is_convertible_v<E, T>,
                  "a value and a failure are told apart by their types");

public:
    Expected(T value) : held_(std::in_place_index<0>, std::move(value)) {}
    Expected(E failure) : held_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return held_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T& value() const& {
        assert(ok());
        return *std::get_if<0>(&held_);
    }
    T& value() & {
        assert(ok());
        return *std::get_if<0>(&held_);
    }
    T&& value() && {
        assert(ok());
        return std::move(*std::get_if<0>(&held_));
    }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }
    // The value, or `otherwise` when there is none.
    T valueOr(T otherwise) const& { return ok() ? value() : std::move(otherwise); }
    T valueOr(T otherwise) && { return ok() ? std::move(*this).value() : std::move(otherwise); }

    // Only when !ok().
    const E& failure() const& {
        assert(!ok());
        return *std::get_if<1>(&held_);
    }
    E&& failure() && {
        assert(!ok());
        return std::move(*std::get_if<1>(&held_));
    }

private:
    std::variant<T, E> held_;
};

template <typename E>
class [[nodiscard]] Expected<void, E> {
public:
    // Done.
    Expected() = default;
    Expected(E failure) : failure_(std::move(failure)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }

    // Only when !ok().
    const E& failure() const& {
        assert(!ok());
        return failure_;
    }
    E&& failure() && {
        assert(!ok());
        return std::move(failure_);
    }

private:
    E failure_{};
    bool failed_ = false;
};

}  // namespace orbitrant
