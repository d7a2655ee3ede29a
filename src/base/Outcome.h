#pragma once

#include <optional>
#include <utility>
#include <variant>

#include <QString>

// What a core function that can fail returns: its value, or the German
// reason why there is none. Outcome<> is for a step that gives nothing but
// may fail. Test it as a bool; reason() says why it failed.
template<class T = void>
class [[nodiscard]] Outcome {
public:
    Outcome(T value)
        : state_(std::in_place_index<0>, std::move(value))
    {
    }
    static Outcome failure(QString reason) { return Outcome(Failed{std::move(reason)}); }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return std::get<0>(state_); }
    T &value() & { return std::get<0>(state_); }
    T &&value() && { return std::get<0>(std::move(state_)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    // Empty for a success.
    QString reason() const { return ok() ? QString() : std::get<1>(state_).reason; }

private:
    struct Failed {
        QString reason;
    };
    explicit Outcome(Failed failed)
        : state_(std::in_place_index<1>, std::move(failed))
    {
    }
    std::variant<T, Failed> state_;
};

template<>
class [[nodiscard]] Outcome<void> {
public:
    static Outcome success() { return Outcome(std::nullopt); }
    static Outcome failure(QString reason) { return Outcome(std::optional<QString>(std::move(reason))); }

    bool ok() const { return !reason_; }
    explicit operator bool() const { return ok(); }
    // Empty for a success.
    QString reason() const { return reason_.value_or(QString()); }

private:
    explicit Outcome(std::optional<QString> reason)
        : reason_(std::move(reason))
    {
    }
    std::optional<QString> reason_;
};
