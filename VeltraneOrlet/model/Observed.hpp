#pragma once

#include <utility>

namespace VeltraneOrlet {

// When an observed property tells its observers of an assignment.
enum class Notify {
    onChange, // an equal value (by the type's own equality) is stored silently
    always,   // every assignment notifies, the same value again included
};

// One observed property of a model: its value, its notification rule and the owner's signal that
// tells of a change. Only the owner assigns.
template <typename T, Notify Rule, auto Signal>
class Observed {
public:
    Observed() = default;
    explicit Observed(T initial) : value_(std::move(initial)) {}

    const T& get() const { return value_; }

    // Stores `value` and emits the owner's signal unless the rule lets an equal value pass
    // silently.
    template <typename Owner>
    void set(Owner& owner, T value)
    {
        if constexpr (Rule == Notify::onChange) {
            if (value_ == value) return;
        }
        value_ = std::move(value);
        (owner.*Signal)();
    }

    static constexpr Notify rule = Rule;

private:
    T value_{};
};

} // namespace VeltraneOrlet
