/*
 * Builds a WebM file front to back, assembling elements in memory because each one states its size
 * before its content. The constructor writes the header with placeholders, addFrame appends block
 * groups to clusters, and finalize appends the cues and then goes back to fill in the seek head,
 * duration and segment size. The muxer remembers file offsets for these returns, while the
 * positions stored in the file count from the start of the segment's data. A patch has the same
 * length as its placeholder, so nothing behind it moves, and the output is left at the end of the
 * file again afterwards.
 */
#include "editor/effectexport/WebMMuxer.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumeditor::effectexport {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Element ids, with their length marker bits as they appear in the file.
constexpr std::uint32_t idEbml = 0x1A45DFA3;
constexpr std::uint32_t idEbmlVersion = 0x4286;
constexpr std::uint32_t idEbmlReadVersion = 0x42F7;
constexpr std::uint32_t idEbmlMaxIdLength = 0x42F2;
constexpr std::uint32_t idEbmlMaxSizeLength = 0x42F3;
constexpr std::uint32_t idDocType = 0x4282;
constexpr std::uint32_t idDocTypeVersion = 0x4287;
constexpr std::uint32_t idDocTypeReadVersion = 0x4285;
constexpr std::uint32_t idSegment = 0x18538067;
constexpr std::uint32_t idSeekHead = 0x114D9B74;
constexpr std::uint32_t idSeek = 0x4DBB;
constexpr std::uint32_t idSeekId = 0x53AB;
constexpr std::uint32_t idSeekPosition = 0x53AC;
constexpr std::uint32_t idInfo = 0x1549A966;
constexpr std::uint32_t idTimecodeScale = 0x2AD7B1;
constexpr std::uint32_t idDuration = 0x4489;
constexpr std::uint32_t idMuxingApp = 0x4D80;
constexpr std::uint32_t idWritingApp = 0x5741;
constexpr std::uint32_t idTracks = 0x1654AE6B;
constexpr std::uint32_t idTrackEntry = 0xAE;
constexpr std::uint32_t idTrackNumber = 0xD7;
constexpr std::uint32_t idTrackUid = 0x73C5;
constexpr std::uint32_t idTrackType = 0x83;
constexpr std::uint32_t idFlagLacing = 0x9C;
constexpr std::uint32_t idCodecId = 0x86;
constexpr std::uint32_t idDefaultDuration = 0x23E383;
constexpr std::uint32_t idMaxBlockAdditionId = 0x55EE;
constexpr std::uint32_t idVideo = 0xE0;
constexpr std::uint32_t idPixelWidth = 0xB0;
constexpr std::uint32_t idPixelHeight = 0xBA;
constexpr std::uint32_t idAlphaMode = 0x53C0;
constexpr std::uint32_t idCluster = 0x1F43B675;
constexpr std::uint32_t idTimecode = 0xE7;
constexpr std::uint32_t idBlockGroup = 0xA0;
constexpr std::uint32_t idBlock = 0xA1;
constexpr std::uint32_t idReferenceBlock = 0xFB;
constexpr std::uint32_t idBlockAdditions = 0x75A1;
constexpr std::uint32_t idBlockMore = 0xA6;
constexpr std::uint32_t idBlockAddId = 0xEE;
constexpr std::uint32_t idBlockAdditional = 0xA5;
constexpr std::uint32_t idCues = 0x1C53BB6B;
constexpr std::uint32_t idCuePoint = 0xBB;
constexpr std::uint32_t idCueTime = 0xB3;
constexpr std::uint32_t idCueTrackPositions = 0xB7;
constexpr std::uint32_t idCueTrack = 0xF7;
constexpr std::uint32_t idCueClusterPosition = 0xF1;
constexpr std::uint32_t idVoid = 0xEC;

constexpr std::uint64_t trackTypeVideo = 1;
constexpr std::uint64_t alphaModePresent = 1;
constexpr char applicationName[] = "Emberlume";
// Placeholders patched at the end use the longest size form, so patching never moves data.
constexpr std::size_t patchedSizeLength = 8;
// Room kept after the segment start for the seek head written at the end: three entries of at
// most 21 bytes, the seek head's own id and size, and a void element for the rest.
constexpr std::size_t seekHeadRoom = 96;
// Block timestamps are 16-bit signed offsets from their cluster's timestamp.
constexpr std::uint64_t maxBlockOffsetTicks = 32767;

// Appends the low `length` bytes of the value, most significant first: 0x4286 in two bytes gives
// 0x42 0x86. Higher bytes are dropped, so the caller must choose a sufficient length.
void appendBigEndian(Bytes& bytes, std::uint64_t value, std::size_t length) {
    for (std::size_t index = length; index-- > 0;) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
    }
}

// The fewest bytes that hold the value, from 1 to 8; zero still takes one. For 1000, 1000 >> 8 is
// 3 and 1000 >> 16 is 0, so the result is 2.
std::size_t byteLength(std::uint64_t value) {
    std::size_t length = 1;
    // The length is tested first so that the shift stays below 64, beyond which it would be
    // undefined.
    while (length < 8 && (value >> (8 * length)) != 0) {
        ++length;
    }
    return length;
}

// The id constants already contain their marker bits, so their plain bytes are written without
// leading zeros: 0xAE as one byte, 0x2AD7B1 as three.
void appendId(Bytes& bytes, std::uint32_t id) {
    appendBigEndian(bytes, id, byteLength(id));
}

// An element size as a variable-length integer of the shortest form; the all-ones value of
// each length is reserved for "unknown", so it needs the next length.
void appendSize(Bytes& bytes, std::uint64_t size) {
    std::size_t length = 1;
    // One byte has 7 value bits, so sizes up to 126 fit; 127 would be all ones and moves on to two
    // bytes, 0x40 0x7F.
    while (length < 8 && size >= (std::uint64_t{1} << (7 * length)) - 1) {
        ++length;
    }
    // The marker bit directly above the value bits tells a reader how long the field is: size 5 in
    // one byte becomes 0x85.
    appendBigEndian(bytes, size | (std::uint64_t{1} << (7 * length)), length);
}

// The same integer form in eight bytes whatever the value: 0 gives 0x01 and seven zero bytes.
// Placeholder and patch both come from here, which is what keeps their lengths equal.
void appendFixedSize(Bytes& bytes, std::uint64_t size) {
    appendBigEndian(bytes, size | (std::uint64_t{1} << (7 * patchedSizeLength)), patchedSizeLength);
}

// An integer element in its shortest form: the width 640 under id 0xB0 becomes B0 82 02 80.
void appendUnsigned(Bytes& bytes, std::uint32_t id, std::uint64_t value) {
    appendId(bytes, id);
    std::size_t length = byteLength(value);
    appendSize(bytes, length);
    appendBigEndian(bytes, value, length);
}

// For values whose element must not change length with their magnitude, such as the positions in
// the seek head.
void appendFixedUnsigned(Bytes& bytes, std::uint32_t id, std::uint64_t value) {
    appendId(bytes, id);
    appendSize(bytes, 8);
    appendBigEndian(bytes, value, 8);
}

// Stores the bit pattern of the double in eight bytes. `finalize` overwrites the duration in this
// same form, so the two must stay alike.
void appendFloat(Bytes& bytes, std::uint32_t id, double value) {
    appendId(bytes, id);
    appendSize(bytes, 8);
    appendBigEndian(bytes, std::bit_cast<std::uint64_t>(value), 8);
}

void appendBinary(Bytes& bytes, std::uint32_t id, const std::uint8_t* data, std::size_t size) {
    appendId(bytes, id);
    appendSize(bytes, size);
    bytes.insert(bytes.end(), data, data + size);
}

void appendString(Bytes& bytes, std::uint32_t id, std::string_view text) {
    appendBinary(bytes, id, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The size precedes the content, so the children must be complete before this call; nested
// elements are therefore built from the inside out.
void appendMaster(Bytes& bytes, std::uint32_t id, const Bytes& content) {
    appendId(bytes, id);
    appendSize(bytes, content.size());
    bytes.insert(bytes.end(), content.begin(), content.end());
}

// A void element filling exactly `size` bytes (at least 2).
void appendVoid(Bytes& bytes, std::size_t size) {
    appendId(bytes, idVoid);
    // The id and the size field take one byte each. Content of 127 bytes or more would lengthen
    // the size field and make the element miss its exact size, so it is refused; the 96 bytes of
    // seek head room leave 94.
    std::size_t contentSize = size - 2;
    if (contentSize >= 127) {
        throw std::logic_error("Void element of " + std::to_string(size) + " bytes needs a longer size field");
    }
    appendSize(bytes, contentSize);
    bytes.insert(bytes.end(), contentSize, 0);
}

// One seek head entry: the target's id as raw bytes and its position within the segment. With a
// four-byte id the children take 7 and 11 bytes, and the entry's own id and size another 3, which
// gives the 21 bytes that `seekHeadRoom` counts on.
Bytes encodeSeekEntry(std::uint32_t id, std::uint64_t position) {
    Bytes idBytes;
    appendId(idBytes, id);
    Bytes seek;
    appendBinary(seek, idSeekId, idBytes.data(), idBytes.size());
    appendFixedUnsigned(seek, idSeekPosition, position);
    Bytes entry;
    appendMaster(entry, idSeek, seek);
    return entry;
}

}

// Keeps only a reference to the output, which must therefore outlive the muxer. The picture size
// and frame rate go into the header at once and are not stored.
WebMMuxer::WebMMuxer(platform::ReplacingOutputFile& output, std::uint32_t width, std::uint32_t height, FrameRate frameRate)
    : output(output) {
    writeHeader(width, height, frameRate);
}

// Positions in the seek head and cues count from the first byte after the segment's size field.
// The argument must not lie before that byte, or the unsigned subtraction wraps around.
std::uint64_t WebMMuxer::segmentOffset(std::uint64_t filePosition) const {
    return filePosition - segmentDataStart;
}

void WebMMuxer::writeHeader(std::uint32_t width, std::uint32_t height, FrameRate frameRate) {
    Bytes ebml;
    appendUnsigned(ebml, idEbmlVersion, 1);
    appendUnsigned(ebml, idEbmlReadVersion, 1);
    appendUnsigned(ebml, idEbmlMaxIdLength, 4);
    appendUnsigned(ebml, idEbmlMaxSizeLength, 8);
    appendString(ebml, idDocType, "webm");
    appendUnsigned(ebml, idDocTypeVersion, 4);
    appendUnsigned(ebml, idDocTypeReadVersion, 2);
    Bytes header;
    appendMaster(header, idEbml, ebml);
    appendId(header, idSegment);
    output.write(header.data(), header.size());

    // Only the segment's id has been written so far, so this is the place of its size field. The
    // data starts eight bytes later, and that point is the origin for segmentOffset.
    segmentSizePosition = output.position();
    Bytes segmentStart;
    appendFixedSize(segmentStart, 0);
    output.write(segmentStart.data(), segmentStart.size());
    segmentDataStart = output.position();

    Bytes room;
    // A void element keeps the room skippable for readers until the seek head is written over it.
    appendVoid(room, seekHeadRoom);
    seekHeadPosition = output.position();
    output.write(room.data(), room.size());

    Bytes info;
    appendUnsigned(info, idTimecodeScale, timecodeScaleNanoseconds);
    Bytes infoElement;
    appendId(infoElement, idInfo);
    // The duration is the last child so its position inside the element is easy to find.
    Bytes infoTail;
    appendString(infoTail, idMuxingApp, applicationName);
    appendString(infoTail, idWritingApp, applicationName);
    // Two bytes of id, one of size and eight of value. The size of the information element is
    // written before the duration is appended, so this sum must match what appendFloat produces.
    std::size_t durationElementSize = 2 + 1 + 8;
    appendSize(infoElement, info.size() + infoTail.size() + durationElementSize);
    infoElement.insert(infoElement.end(), info.begin(), info.end());
    infoElement.insert(infoElement.end(), infoTail.begin(), infoTail.end());
    // Skips the id and size of the duration, three bytes, to reach the value itself, the only part
    // that `finalize` overwrites.
    std::size_t durationOffset = infoElement.size() + 3;
    appendFloat(infoElement, idDuration, 0.0);
    infoPosition = output.position();
    durationPosition = infoPosition + durationOffset;
    output.write(infoElement.data(), infoElement.size());

    Bytes video;
    appendUnsigned(video, idPixelWidth, width);
    appendUnsigned(video, idPixelHeight, height);
    // Announces the alpha pictures that addFrame attaches to the blocks; the largest block
    // addition id, declared below, belongs to the same promise.
    appendUnsigned(video, idAlphaMode, alphaModePresent);
    Bytes entry;
    appendUnsigned(entry, idTrackNumber, trackNumber);
    appendUnsigned(entry, idTrackUid, trackNumber);
    appendUnsigned(entry, idTrackType, trackTypeVideo);
    appendUnsigned(entry, idFlagLacing, 0);
    appendString(entry, idCodecId, "V_VP8");
    // The start of frame 1 serves as the nominal length of a frame. This element is in
    // nanoseconds, not in ticks.
    appendUnsigned(entry, idDefaultDuration, static_cast<std::uint64_t>(frameRate.frameStartNanoseconds(1)));
    appendUnsigned(entry, idMaxBlockAdditionId, alphaBlockAdditionId);
    appendMaster(entry, idVideo, video);
    Bytes tracks;
    appendMaster(tracks, idTrackEntry, entry);
    Bytes tracksElement;
    appendMaster(tracksElement, idTracks, tracks);
    tracksPosition = output.position();
    output.write(tracksElement.data(), tracksElement.size());
}

// Closes the cluster before it and writes the id, a size placeholder and the timestamp of the new
// one. Blocks store their time relative to that timestamp until the next cluster starts.
void WebMMuxer::startCluster(std::uint64_t timeTicks) {
    endCluster();
    std::uint64_t clusterPosition = output.position();
    Bytes start;
    appendId(start, idCluster);
    // `start` holds only the id at this point, so the sum is the offset of the size field.
    clusterSizePosition = clusterPosition + start.size();
    appendFixedSize(start, 0);
    appendUnsigned(start, idTimecode, timeTicks);
    output.write(start.data(), start.size());
    clusterOpen = true;
    clusterTimeTicks = timeTicks;
}

// Patches the size of the open cluster and returns to the end so that appending can go on. Without
// an open cluster it does nothing, as on the first startCluster or when `finalize` follows no
// frame.
void WebMMuxer::endCluster() {
    if (!clusterOpen) {
        return;
    }
    std::uint64_t end = output.position();
    Bytes size;
    // Only the content counts: with the size field at 1000 and the end at 1500 it is 500 - 8 = 492
    // bytes.
    appendFixedSize(size, end - clusterSizePosition - patchedSizeLength);
    output.seek(clusterSizePosition);
    output.write(size.data(), size.size());
    output.seek(end);
    clusterOpen = false;
}

// Writes one block group with the colour picture in the block and the alpha picture in its
// additions. All argument checks come before the first write, so a refused frame changes neither
// the file nor the muxer's state.
void WebMMuxer::addFrame(std::int64_t timestampNanoseconds, const std::vector<std::uint8_t>& colour,
                         const std::vector<std::uint8_t>& alpha, bool keyFrame) {
    if (timestampNanoseconds < 0) {
        throw std::runtime_error("WebM frame timestamp " + std::to_string(timestampNanoseconds) + " ns is negative");
    }
    // Rounds down to whole milliseconds: 33333333 ns becomes tick 33. Two frames that fall into
    // the same tick are refused below, even if their nanoseconds differ.
    auto timeTicks = static_cast<std::uint64_t>(timestampNanoseconds) / timecodeScaleNanoseconds;
    if (anyFrame && timeTicks <= lastTimeTicks) {
        throw std::runtime_error("WebM frame time " + std::to_string(timeTicks) + " ms does not follow " +
                                 std::to_string(lastTimeTicks) + " ms");
    }
    // Any other frame refers back to lastTimeTicks, which means nothing before the first frame.
    if (!anyFrame && !keyFrame) {
        throw std::runtime_error("WebM video must start with a key frame");
    }
    // A block 32767 ticks after the cluster's start still fits; at 32768 a new cluster is opened
    // even without a key frame. Such a cluster gets no cue, since decoding cannot start there.
    if (!clusterOpen || keyFrame || timeTicks - clusterTimeTicks > maxBlockOffsetTicks) {
        // endCluster brings the output back to this position after patching, so the value read
        // here is where the new cluster begins.
        std::uint64_t clusterPosition = output.position();
        startCluster(timeTicks);
        if (keyFrame) {
            cues.push_back({timeTicks, segmentOffset(clusterPosition)});
        }
    }

    Bytes blockHeader;
    // The block header is the track number as a variable-length integer (0x81), the 16-bit offset
    // from the cluster and a flags byte, where 0 means no lacing.
    appendSize(blockHeader, trackNumber);
    appendBigEndian(blockHeader, timeTicks - clusterTimeTicks, 2);
    blockHeader.push_back(0);
    Bytes group;
    appendId(group, idBlock);
    appendSize(group, blockHeader.size() + colour.size());
    group.insert(group.end(), blockHeader.begin(), blockHeader.end());
    group.insert(group.end(), colour.begin(), colour.end());
    Bytes more;
    appendUnsigned(more, idBlockAddId, alphaBlockAdditionId);
    appendBinary(more, idBlockAdditional, alpha.data(), alpha.size());
    Bytes additions;
    appendMaster(additions, idBlockMore, more);
    appendMaster(group, idBlockAdditions, additions);
    if (!keyFrame) {
        // A signed offset to the frame this one is predicted from: the previous one.
        auto offset = static_cast<std::int64_t>(lastTimeTicks) - static_cast<std::int64_t>(timeTicks);
        appendId(group, idReferenceBlock);
        appendSize(group, 8);
        // The cast keeps the two's complement bits. For frames at 33 and 66 ms the offset is -33,
        // written as seven bytes 0xFF and one 0xDF.
        appendBigEndian(group, static_cast<std::uint64_t>(offset), 8);
    }
    Bytes element;
    appendMaster(element, idBlockGroup, group);
    output.write(element.data(), element.size());
    // Updated last, because the reference offset above needs the time of the previous frame.
    anyFrame = true;
    lastTimeTicks = timeTicks;
}

// Must follow the last addFrame, since the segment size is fixed here. The output is not
// committed; that remains with its owner.
void WebMMuxer::finalize(std::int64_t durationNanoseconds) {
    endCluster();

    std::uint64_t cuesPosition = output.position();
    Bytes points;
    for (const CuePoint& cue : cues) {
        Bytes positions;
        appendUnsigned(positions, idCueTrack, trackNumber);
        // addFrame has already made this position relative to the segment, so it is written as it
        // is.
        appendUnsigned(positions, idCueClusterPosition, cue.clusterPosition);
        Bytes point;
        appendUnsigned(point, idCueTime, cue.timeTicks);
        appendMaster(point, idCueTrackPositions, positions);
        appendMaster(points, idCuePoint, point);
    }
    Bytes cuesElement;
    appendMaster(cuesElement, idCues, points);
    output.write(cuesElement.data(), cuesElement.size());
    // Taken before seeking back: it gives the segment's size and the place where the output is
    // left.
    std::uint64_t end = output.position();

    Bytes seeks;
    for (auto [id, position] : {std::pair{idInfo, infoPosition}, std::pair{idTracks, tracksPosition},
                                std::pair{idCues, cuesPosition}}) {
        Bytes entry = encodeSeekEntry(id, segmentOffset(position));
        seeks.insert(seeks.end(), entry.begin(), entry.end());
    }
    Bytes seekHead;
    appendMaster(seekHead, idSeekHead, seeks);
    // Three entries of 21 bytes plus five for the seek head's id and size make 68, so the void
    // element fills the other 28 and the information element behind the room stays intact.
    appendVoid(seekHead, seekHeadRoom - seekHead.size());
    output.seek(seekHeadPosition);
    output.write(seekHead.data(), seekHead.size());

    Bytes duration;
    // The duration is in ticks but keeps its fraction: 1500000 ns gives 1.5. Id and size are
    // already in the file, so just the eight value bytes are replaced.
    appendBigEndian(duration,
                    std::bit_cast<std::uint64_t>(static_cast<double>(durationNanoseconds) /
                                                 static_cast<double>(timecodeScaleNanoseconds)),
                    8);
    output.seek(durationPosition);
    output.write(duration.data(), duration.size());

    Bytes segmentSize;
    appendFixedSize(segmentSize, end - segmentDataStart);
    output.seek(segmentSizePosition);
    output.write(segmentSize.data(), segmentSize.size());
    output.seek(end);
}

}
