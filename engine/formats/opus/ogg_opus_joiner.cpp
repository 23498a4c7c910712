#include "engine/formats/opus/ogg_opus_joiner.h"

#include "engine/pipeline/output_file.h"

#include <cstring>
#include <opus/opus.h>
#include <string>

namespace {

constexpr int kPacketFrames = 960;
// Room left in the comment header, as libopusenc leaves it, so that the tag writer can often fill it in
// place.
constexpr size_t kCommentPadding = 512;

void PutLe16(std::vector<unsigned char>& out, uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

void PutLe32(std::vector<unsigned char>& out, uint32_t value) {
    PutLe16(out, value & 0xffff);
    PutLe16(out, value >> 16);
}

void PutText(std::vector<unsigned char>& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

std::vector<unsigned char> IdentificationHeader(const OpusChunkPlan& plan) {
    std::vector<unsigned char> head;
    PutText(head, "OpusHead");
    head.push_back(1); // version
    head.push_back(static_cast<unsigned char>(plan.channels));
    PutLe16(head, uint32_t(plan.preSkip));
    // The rate the source had, which players show; the stream itself is at 48 kHz.
    PutLe32(head, plan.inputRate);
    PutLe16(head, 0); // output gain
    head.push_back(static_cast<unsigned char>(plan.mappingFamily));
    if (plan.mappingFamily != 0) {
        head.push_back(static_cast<unsigned char>(plan.streams));
        head.push_back(static_cast<unsigned char>(plan.coupledStreams));
        head.insert(head.end(), plan.mapping, plan.mapping + plan.channels);
    }
    return head;
}

// The comment header with libopus's version as the vendor and no comments: the tag writer fills it.
std::vector<unsigned char> CommentHeader() {
    std::vector<unsigned char> tags;
    PutText(tags, "OpusTags");
    const char* vendor = opus_get_version_string();
    PutLe32(tags, uint32_t(std::strlen(vendor)));
    PutText(tags, vendor);
    PutLe32(tags, 0);
    // Padded up to the end of its last lacing segment, as libopusenc does.
    const size_t padded = (tags.size() + kCommentPadding + 254) / 255 * 255 - 1;
    tags.resize(padded, 0);
    return tags;
}

} // namespace

OggOpusJoiner::OggOpusJoiner(int fd, const OpusChunkPlan& plan, int32_t serial) : m_fd(fd), m_plan(plan) {
    ogg_stream_init(&m_stream, serial);
}

OggOpusJoiner::~OggOpusJoiner() {
    ogg_stream_clear(&m_stream);
}

bool OggOpusJoiner::writePages(bool flush) {
    ogg_page page;
    while (!m_failed &&
           (flush ? ogg_stream_flush(&m_stream, &page) : ogg_stream_pageout(&m_stream, &page)) != 0) {
        m_failed = !WriteAll(m_fd, page.header, size_t(page.header_len)) ||
                   !WriteAll(m_fd, page.body, size_t(page.body_len));
    }
    return !m_failed;
}

bool OggOpusJoiner::writeHeaders() {
    for (std::vector<unsigned char> header : {IdentificationHeader(m_plan), CommentHeader()}) {
        ogg_packet packet{};
        packet.packet = header.data();
        packet.bytes = long(header.size());
        packet.b_o_s = m_packetNumber == 0 ? 1 : 0;
        packet.granulepos = 0;
        packet.packetno = m_packetNumber++;
        // Each header on a page of its own, and the first audio on a fresh page, as Ogg Opus asks.
        if (ogg_stream_packetin(&m_stream, &packet) != 0 || !writePages(true))
            return false;
    }
    return true;
}

bool OggOpusJoiner::putHeld(bool last) {
    if (!m_holding)
        return true;
    ogg_packet packet{};
    packet.packet = m_held.data();
    packet.bytes = long(m_held.size());
    packet.e_o_s = last ? 1 : 0;
    packet.granulepos = last && m_endGranule ? *m_endGranule : m_nextPacket * kPacketFrames;
    packet.packetno = m_packetNumber++;
    m_holding = false;
    return ogg_stream_packetin(&m_stream, &packet) == 0 && writePages(last);
}

bool OggOpusJoiner::add(const OpusChunkPackets& chunk) {
    if (m_failed || chunk.firstPacket != m_nextPacket || m_endGranule)
        return false;
    size_t offset = 0;
    for (const uint32_t size : chunk.sizes) {
        if (!putHeld(false))
            return false;
        m_held.assign(chunk.bytes.begin() + ptrdiff_t(offset),
                      chunk.bytes.begin() + ptrdiff_t(offset + size));
        m_holding = true;
        offset += size;
        ++m_nextPacket;
    }
    m_endGranule = chunk.endGranule;
    return true;
}

bool OggOpusJoiner::finish() {
    return !m_failed && putHeld(true) && writePages(true);
}
