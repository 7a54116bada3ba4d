/*
 * Walks the bytes of a GIF front to back and records block fields that tests can compare. The
 * header and screen fields come first, then a loop picks a reader by each introducer byte. A
 * control extension and the image after it fill the same pending frame, which is stored once its
 * image data has been read. All reads share one cursor that only moves forward, so the order of
 * the calls mirrors the file layout. Pixel data is collected still compressed.
 */
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace emberlume::test {

// The blocks of a GIF file, read back by a plain walk of its layout, for checks that the
// decoders do not show (flags, colour tables, sub-block lengths).
struct GifFrameBlocks {
    std::uint8_t controlFlags = 0;
    int delay = 0;
    // -1 means no transparent colour; 0 is a valid table index and could not serve as the marker.
    int transparentIndex = -1;
    int width = 0;
    int height = 0;
    std::uint8_t descriptorFlags = 0;
    std::vector<std::uint8_t> colourTable;
    int minimumCodeSize = 0;
    // Length bytes in file order without the closing zero, so their sum equals data.size().
    std::vector<int> subBlockLengths;
    std::vector<std::uint8_t> data;
};

struct GifBlocks {
    int width = 0;
    int height = 0;
    bool loops = false;
    std::vector<GifFrameBlocks> frames;
    bool trailer = false;
};

class GifWalker {
public:
    explicit GifWalker(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    GifBlocks walk() {
        GifBlocks blocks;
        if (take(6) != std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a'}) {
            throw std::runtime_error("no GIF89a header");
        }
        blocks.width = take16();
        blocks.height = take16();
        std::uint8_t flags = take1();
        take(2);
        if (flags & 0x80) {
            // The low three bits n stand for 2^(n+1) colours of three bytes each: n = 1 gives 4
            // colours, so 3 << 2 = 12 bytes are skipped.
            take(3u << ((flags & 7) + 1));
        }
        GifFrameBlocks frame;
        while (true) {
            std::uint8_t introducer = take1();
            if (introducer == 0x3B) {
                blocks.trailer = true;
                return blocks;
            }
            if (introducer == 0x21) {
                readExtension(blocks, frame);
            } else if (introducer == 0x2C) {
                readImage(frame);
                blocks.frames.push_back(frame);
                // Starts afresh so that the delay and transparency of one image do not carry over
                // to a next one without a control extension.
                frame = GifFrameBlocks();
            } else {
                throw std::runtime_error("unknown block " + std::to_string(introducer));
            }
        }
    }

private:
    void readExtension(GifBlocks& blocks, GifFrameBlocks& frame) {
        std::uint8_t label = take1();
        if (label == 0xF9) {
            // The size byte here and the terminator after the index are consumed by hand, which is
            // why this branch returns without readSubBlocks.
            take1();
            frame.controlFlags = take1();
            frame.delay = take16();
            int index = take1();
            frame.transparentIndex = (frame.controlFlags & 1) ? index : -1;
            take1();
            return;
        }
        if (label == 0xFF) {
            std::vector<std::uint8_t> identifier = take(take1());
            blocks.loops = std::string(identifier.begin(), identifier.end()) == "NETSCAPE2.0";
        }
        readSubBlocks(nullptr);
    }

    void readImage(GifFrameBlocks& frame) {
        take16();
        take16();
        frame.width = take16();
        frame.height = take16();
        frame.descriptorFlags = take1();
        if (frame.descriptorFlags & 0x80) {
            frame.colourTable = take(3u << ((frame.descriptorFlags & 7) + 1));
        }
        frame.minimumCodeSize = take1();
        readSubBlocks(&frame);
    }

    void readSubBlocks(GifFrameBlocks* frame) {
        while (true) {
            std::uint8_t length = take1();
            if (length == 0) {
                return;
            }
            std::vector<std::uint8_t> block = take(length);
            if (frame != nullptr) {
                frame->subBlockLengths.push_back(length);
                frame->data.insert(frame->data.end(), block.begin(), block.end());
            }
        }
    }

    std::uint8_t take1() { return take(1)[0]; }
    int take16() {
        std::vector<std::uint8_t> two = take(2);
        // Low byte first: 0x2C 0x01 gives 44 + 256 = 300.
        return two[0] | (two[1] << 8);
    }
    std::vector<std::uint8_t> take(std::size_t count) {
        // at_ never passes the size, so the subtraction can not wrap, while at_ + count could for
        // a huge count.
        if (count > bytes_.size() - at_) {
            throw std::runtime_error("GIF ends inside a block at byte " + std::to_string(at_));
        }
        std::vector<std::uint8_t> part(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
            bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
        at_ += count;
        return part;
    }

    // Held by reference, so the vector must outlive the walker.
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

}
