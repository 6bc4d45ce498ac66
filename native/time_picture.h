// The user's time picture ("HH:mm:ss", "h:mm:ss tt", ...) cut into its elements, each shown
// through the platform's time formatting, so that a time field reads as every other time.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace native {

struct TimeElement {
    enum class Kind { literal, hour_12, hour_24, minute, second, marker };
    Kind kind;
    std::u16string picture;  // the element's letters ("HH", "tt"), or a literal's text
};

std::vector<TimeElement> user_time_picture();
std::vector<TimeElement> time_elements(const std::u16string& picture);
// The element's text for the time: the platform's formatting of its letters.
std::u16string element_text(const TimeElement& element, const SYSTEMTIME& time);

}  // namespace native
