#pragma once

#include <cstddef>
#include <string>

namespace emberlume {

// Standard base64 (RFC 4648, section 4 alphabet) with pad characters, in one unbroken line.
std::string encodeBase64(const unsigned char* data, std::size_t size);

// Decodes groups of four characters; a group may end early or with "=". White space is not
// skipped: any character outside the alphabet where one is expected throws DecodingException
// "Unknown base64 character". Never reads past the end of the text.
std::string decodeBase64(const std::string& text);

}
