#include "core/Percent.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

int wholePercent(double fraction) {
    if (std::isnan(fraction) || fraction <= 0) {
        return 0;
    }
    if (fraction >= 1) {
        return 100;
    }
    // The shortest decimal that reads back as the same double is the number the caller meant;
    // its first two digits after the point are the whole percent. Fixed notation of the
    // smallest double needs some 330 characters.
    std::array<char, 400> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), fraction,
                                            std::chars_format::fixed);
    if (error != std::errc()) {
        return static_cast<int>(fraction * 100);
    }
    const std::string_view text(digits.data(), static_cast<std::size_t>(end - digits.data()));
    // text is "0.<digits>" for a fraction strictly between 0 and 1.
    const auto digit = [&text](std::size_t index) {
        return index < text.size() ? text[index] - '0' : 0;
    };
    return digit(2) * 10 + digit(3);
}
