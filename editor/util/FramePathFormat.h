#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumeditor::util {

// Names the file of one frame of an image sequence from a user-given pattern such as
// "frame_%03d". The pattern is parsed here instead of being handed to printf, because it is
// not the program's text: printf would read a value for every conversion in it.
//
// The first integer conversion "%[flags][width][.precision][length](d|i|u|x|X|o)" (flags from
// "-+ #0") takes the frame number; a width or precision past maxFrameFieldWidth is an error
// naming it, so that a name can not grow without bound. "%%" is a
// percent sign as in printf; every other "%" (a second conversion, "%s", "%*d", a lone "%")
// stays in the name as it is. The length modifiers are accepted and do not narrow the number.
std::string formatFramePath(std::string_view pattern, std::uint32_t frameNumber);

// Whether `pattern` holds a conversion that formatFramePath fills with the frame number.
bool containsFrameNumberPlaceholder(std::string_view pattern);

inline constexpr int maxFrameFieldWidth = 1024;

}
