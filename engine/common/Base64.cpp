/*
 * Turns bytes into base64 text and back. Encoding takes three bytes at a time and pads the last
 * group; decoding looks each character up in a reverse table built at compile time from the same
 * alphabet, so the two directions cannot drift apart.
 */
#include "engine/common/Base64.h"

#include <array>

#include "engine/common/DecodingException.h"

namespace emberlume {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Has an entry for each byte value, so any character can index it. Those outside the alphabet, "="
// included, keep -1.
constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    for (auto& entry : table) {
        entry = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = i;
    }
    return table;
}

constexpr std::array<int, 256> decodeTable = makeDecodeTable();

// The value of the character at `index`, or -1 when it lies past the end or outside the
// alphabet.
int valueAt(const std::string& text, std::size_t index) {
    if (index >= text.size()) {
        return -1;
    }
    // char may be signed; without the cast, bytes from 0x80 up would give a negative index.
    return decodeTable[static_cast<unsigned char>(text[index])];
}

int requireValueAt(const std::string& text, std::size_t index) {
    int value = valueAt(text, index);
    if (value < 0) {
        throw DecodingException("Unknown base64 character");
    }
    return value;
}

bool presentAndNotPad(const std::string& text, std::size_t index) { return index < text.size() && text[index] != '='; }

}

std::string encodeBase64(const unsigned char* data, std::size_t size) {
    std::string result;
    // Four characters for each started group of three bytes: 4 bytes reserve 8.
    result.reserve(4 * ((size + 2) / 3));
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap for an input shorter than two bytes. The
    // bytes 77, 97, 110 give the indices 19, 22, 5, 46, which is "TWFu".
    for (; i + 2 < size; i += 3) {
        unsigned b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
        result.push_back(alphabet[b0 >> 2]);
        result.push_back(alphabet[((b0 & 3) << 4) | (b1 >> 4)]);
        result.push_back(alphabet[((b1 & 15) << 2) | (b2 >> 6)]);
        result.push_back(alphabet[b2 & 63]);
    }
    if (size - i == 2) {
        unsigned b0 = data[i], b1 = data[i + 1];
        result.push_back(alphabet[b0 >> 2]);
        result.push_back(alphabet[((b0 & 3) << 4) | (b1 >> 4)]);
        result.push_back(alphabet[(b1 & 15) << 2]);
        result.push_back('=');
    } else if (size - i == 1) {
        unsigned b0 = data[i];
        result.push_back(alphabet[b0 >> 2]);
        result.push_back(alphabet[(b0 & 3) << 4]);
        result.push_back('=');
        result.push_back('=');
    }
    return result;
}

std::string decodeBase64(const std::string& text) {
    std::string result;
    result.reserve((text.size() / 4) * 3);
    for (std::size_t group = 0; group < text.size(); group += 4) {
        int v0 = requireValueAt(text, group);
        // A group needs two characters to make one byte, so a lone trailing character throws.
        int v1 = requireValueAt(text, group + 1);
        result.push_back(static_cast<char>((v0 << 2) | (v1 >> 4)));
        // A group that ends early only skips to the next one, so padding may occur inside the
        // text: "TQ==TWFu" decodes to "MMan".
        if (!presentAndNotPad(text, group + 2)) {
            continue;
        }
        int v2 = requireValueAt(text, group + 2);
        result.push_back(static_cast<char>(((v1 & 15) << 4) | (v2 >> 2)));
        if (!presentAndNotPad(text, group + 3)) {
            continue;
        }
        int v3 = requireValueAt(text, group + 3);
        result.push_back(static_cast<char>(((v2 & 3) << 6) | v3));
    }
    return result;
}

}
