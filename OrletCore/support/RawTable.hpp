#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace OrletCore {

// The stored form of an enumeration: one row per case, in the order the cases are declared, each
// with the raw name or number it is written as. An unknown raw form decodes to nothing.
//
//   inline constexpr RawTable<Colour, std::string_view, 2> colours{{{{Colour::red, "red"},
//                                                                    {Colour::blue, "blue"}}}};
//   static_assert(colours.isWellFormed());
template <class Enum, class Raw, std::size_t N>
class RawTable {
public:
    struct Row {
        Enum value;
        Raw raw;
    };

    constexpr explicit RawTable(const std::array<Row, N>& rows) : rows_(rows) {}

    // Every case once, in declaration order.
    constexpr std::array<Enum, N> allCases() const
    {
        std::array<Enum, N> cases{};
        for (std::size_t i = 0; i < N; ++i) cases[i] = rows_[i].value;
        return cases;
    }

    // A case outside the enumeration's declared cases reads as the last row.
    constexpr Raw raw(Enum value) const
    {
        const auto index = static_cast<std::size_t>(value);
        return rows_[index < N ? index : N - 1].raw;
    }

    constexpr std::optional<Enum> fromRaw(const Raw& raw) const
    {
        for (const Row& row : rows_)
            if (row.raw == raw) return row.value;
        return std::nullopt;
    }

    // Row i holds the case whose value is i, and no raw form is used twice. Checked where each
    // table is defined, with static_assert.
    constexpr bool isWellFormed() const
    {
        for (std::size_t i = 0; i < N; ++i) {
            if (static_cast<std::size_t>(rows_[i].value) != i) return false;
            for (std::size_t j = 0; j < i; ++j)
                if (rows_[j].raw == rows_[i].raw) return false;
        }
        return true;
    }

private:
    std::array<Row, N> rows_;
};

} // namespace OrletCore
