/*
 * Fills numbered marks by copying the text once, from left to right, into a new string.
 */
#include "VeltraneOrlet/model/Texts.hpp"

namespace VeltraneOrlet::Texts {

std::string filled(std::string_view text, std::initializer_list<std::string_view> arguments)
{
    std::string made;
    made.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9') {
            const auto number = static_cast<std::size_t>(text[at + 1] - '1');
            // Marks count from 1 and indexes from 0: with two arguments "%2" takes index 1, and
            // "%3" is copied as it stands.
            if (number < arguments.size()) {
                made += arguments.begin()[number];
                ++at;
                continue;
            }
        }
        made += text[at];
    }
    return made;
}

} // namespace VeltraneOrlet::Texts
