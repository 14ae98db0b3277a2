/*
 * Writes a Replay as flat little-endian bytes and reads them back, checking each part as it goes.
 * Writer appends fixed-width fields, texts prefixed by their length and seven-bit counts to one
 * growing vector. Reader walks a byte range and turns every read past its end into a lasting
 * failure, so a run of reads needs only one check. EncodeReplay cuts the replay to the file's
 * limits, stores the steps as runs of equal flags and ends with a CRC-32 of everything before it.
 * DecodeReplay checks size, magic, version and that checksum before it trusts any field, then
 * checks the counts, laps and runs, and only then writes to the caller's replay.
 */
#include "replay/replay_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "language/language.h"

namespace {

constexpr std::uint8_t kMagic[4] = {'T', '3', 'D', 'R'};
// Must match exactly when reading; no other version is read.
constexpr std::uint16_t kVersion = 1;
// The lap count is written as a U16, so no more laps than this can be counted.
constexpr std::size_t kMaxLaps = 65535;

class Writer {
public:
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }
    void U8(std::uint8_t v) { out.push_back(v); }
    // Little-endian, low byte first: 0x1234 is written as 34 12.
    void U16(std::uint16_t v) {
        for (int i = 0; i < 2; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    }
    void I64(std::int64_t v) {
        // Cast to unsigned so the shifts are well defined; I64 in the reader casts back.
        const auto u = static_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(u >> (8 * i)));
    }
    // Seven bits a byte, the low ones first, the top bit set on all but the last.
    void Count(std::uint32_t v) {
        // 300 (0x12C) is written as 0xAC (its low seven bits 0x2C with the top bit set), then
        // 0x02.
        while (v >= 0x80) {
            out.push_back(std::uint8_t(v | 0x80));
            v >>= 7;
        }
        out.push_back(std::uint8_t(v));
    }
    void Text(const std::string& text) {
        // Cut to kMaxTextBytes so the length fits its single byte.
        const std::size_t size = std::min(text.size(), kMaxTextBytes);
        U8(std::uint8_t(size));
        Bytes(text.data(), size);
    }
    std::vector<std::uint8_t> out;
};

// Reads what the file holds, never past its end: a read beyond it fails and
// every later one too.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
    bool Bytes(void* into, std::size_t size) {
        // Once ok_ is false every later read fails and leaves the destination as it was; the
        // fixed-width reads start from zeroed buffers, so after a failure they return 0.
        if (!ok_ || size > left_) return ok_ = false;
        if (size) std::memcpy(into, p_, size);
        p_ += size;
        left_ -= size;
        return true;
    }
    std::uint8_t U8() {
        std::uint8_t v = 0;
        Bytes(&v, 1);
        return v;
    }
    std::uint16_t U16() {
        std::uint8_t b[2] = {};
        Bytes(b, 2);
        return std::uint16_t(b[0] | (b[1] << 8));
    }
    std::uint32_t U32() {
        std::uint8_t b[4] = {};
        Bytes(b, 4);
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    }
    std::int64_t I64() {
        std::uint8_t b[8] = {};
        Bytes(b, 8);
        std::uint64_t u = 0;
        // Goes from the last byte down, so b[0] ends as the lowest byte, as Writer::I64 put it.
        for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
        return static_cast<std::int64_t>(u);
    }
    // False for a count of more than 32 bits (or more bytes than it needs).
    bool Count(std::uint32_t* value) {
        std::uint64_t v = 0;
        // At most five bytes (shifts 0 to 28). A fifth byte with its top bit set ends the loop and
        // fails; a fifth byte of 0x10 gives 1 << 32 and fails the range check.
        for (int shift = 0; shift < 35; shift += 7) {
            const std::uint8_t b = U8();
            // Returning here with ok_ false lets the caller tell data that ran out from a
            // malformed count.
            if (!ok_) return false;
            v |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) {
                if (v > 0xFFFFFFFFu) return false;
                *value = std::uint32_t(v);
                return true;
            }
        }
        return false;
    }
    std::string Text() {
        // If this read fails, size is 0 and the text comes back empty.
        const std::uint8_t size = U8();
        std::string text(size, '\0');
        Bytes(text.data(), size);
        return text;
    }
    bool Ok() const { return ok_; }
    std::size_t Left() const { return left_; }

private:
    const std::uint8_t* p_;
    std::size_t left_;
    bool ok_ = true;
};

}  // namespace

std::uint32_t Crc32(const void* data, std::size_t size) {
    // crc32 with a null buffer gives its starting value.
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = static_cast<const Bytef*>(data);
    while (size > 0) {
        // zlib's crc32 takes a uInt length, so longer ranges go in chunks of 2^30 bytes, each
        // continuing from the crc before it.
        const uInt chunk = uInt(std::min<std::size_t>(size, 1u << 30));
        crc = crc32(crc, p, chunk);
        p += chunk;
        size -= chunk;
    }
    return std::uint32_t(crc);
}

std::vector<std::uint8_t> EncodeReplay(const Replay& replay) {
    Writer w;
    w.Bytes(kMagic, sizeof kMagic);
    w.U16(kVersion);
    w.U16(0);  // reserved
    w.U32(replay.courseHash);
    w.U32(replay.carHash);
    w.Text(replay.gameVersion);
    w.Text(replay.playerName);
    w.I64(replay.date);
    // Steps past kMaxReplaySteps are dropped, and the laps below are checked against this
    // shortened count, so no kept lap points past the steps written.
    const std::uint32_t steps = std::uint32_t(std::min<std::size_t>(replay.steps.size(), kMaxReplaySteps));
    w.U32(steps);
    w.U32(replay.endState);
    std::vector<ReplayLap> laps;
    for (const ReplayLap& lap : replay.laps)
        if (laps.size() < kMaxLaps && lap.firstTick <= lap.lastTick && lap.lastTick < steps) laps.push_back(lap);
    w.U16(std::uint16_t(laps.size()));
    for (const ReplayLap& lap : laps) {
        w.U32(lap.milliseconds);
        w.U32(lap.firstTick);
        w.U32(lap.lastTick);
        w.U32(lap.carState);
    }
    // The steps in runs of equal flags: a race holds its keys for many steps.
    std::vector<std::pair<std::uint8_t, std::uint32_t>> runs;
    // Flags 5, 5, 5, 0, 0 give the runs (5, 3) and (0, 2).
    for (std::uint32_t i = 0; i < steps; ++i) {
        if (!runs.empty() && runs.back().first == replay.steps[i])
            ++runs.back().second;
        else
            runs.emplace_back(replay.steps[i], 1u);
    }
    w.U32(std::uint32_t(runs.size()));
    for (const auto& [flags, length] : runs) {
        w.U8(flags);
        w.Count(length);
    }
    // Covers every byte before it, the header included.
    w.U32(Crc32(w.out.data(), w.out.size()));
    return w.out;
}

ReplayProblem DecodeReplay(const std::uint8_t* bytes, std::size_t size, Replay* replay) {
    if (size > kMaxReplayBytes) return ReplayProblem::TooLarge;
    // The smallest file: its fixed fields with empty texts, no laps, no runs.
    constexpr std::size_t kSmallest = 4 + 2 + 2 + 4 + 4 + 1 + 1 + 8 + 4 + 4 + 2 + 4 + 4;
    // These fields add up to 44 bytes, the checksum included; a null pointer is also reported as
    // cut short.
    if (!bytes || size < kSmallest) return ReplayProblem::CutShort;
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return ReplayProblem::WrongMagic;
    // Stops four bytes before the end, so the checksum is never read as a field, and Left()
    // reaching 0 means the runs end right at the checksum.
    Reader r(bytes, size - 4);
    std::uint8_t magic[4];
    // Skips the magic already compared; the size check above makes these first reads succeed.
    r.Bytes(magic, 4);
    if (r.U16() != kVersion) return ReplayProblem::UnknownVersion;
    r.U16();
    Reader end(bytes + size - 4, 4);
    // The checksum comes first: a file changed anywhere says so, whatever
    // the change made of its fields.
    if (end.U32() != Crc32(bytes, size - 4)) return ReplayProblem::WrongChecksum;

    Replay read;
    read.courseHash = r.U32();
    read.carHash = r.U32();
    read.gameVersion = r.Text();
    read.playerName = r.Text();
    read.date = r.I64();
    const std::uint32_t steps = r.U32();
    read.endState = r.U32();
    const std::uint16_t lapCount = r.U16();
    if (!r.Ok()) return ReplayProblem::CutShort;
    // Checked before any lap is read; more laps than steps is refused.
    if (steps > kMaxReplaySteps || lapCount > steps) return ReplayProblem::AbsurdCounts;
    for (std::uint16_t i = 0; i < lapCount; ++i) {
        ReplayLap lap;
        lap.milliseconds = r.U32();
        lap.firstTick = r.U32();
        lap.lastTick = r.U32();
        lap.carState = r.U32();
        if (!r.Ok()) return ReplayProblem::CutShort;
        if (lap.firstTick > lap.lastTick || lap.lastTick >= steps) return ReplayProblem::LapsOutsideTheRace;
        read.laps.push_back(lap);
    }
    const std::uint32_t runs = r.U32();
    if (!r.Ok()) return ReplayProblem::CutShort;
    // Each run takes two bytes at the least.
    if (runs > steps || runs > r.Left() / 2) return ReplayProblem::AbsurdCounts;
    read.steps.reserve(steps);
    for (std::uint32_t i = 0; i < runs; ++i) {
        const std::uint8_t flags = r.U8();
        std::uint32_t length = 0;
        // A failed count with the reader still ok is malformed; otherwise the data ran out.
        if (!r.Count(&length)) return r.Ok() ? ReplayProblem::StepsDoNotAddUp : ReplayProblem::CutShort;
        // Refused before inserting, so steps never grows past `steps` and the subtraction cannot
        // wrap.
        if (length == 0 || length > steps - read.steps.size()) return ReplayProblem::StepsDoNotAddUp;
        read.steps.insert(read.steps.end(), length, flags);
    }
    // The runs must give exactly the declared steps and end exactly at the checksum; bytes left
    // over are refused.
    if (read.steps.size() != steps) return ReplayProblem::StepsDoNotAddUp;
    if (r.Left() != 0) return ReplayProblem::StepsDoNotAddUp;
    *replay = std::move(read);
    return ReplayProblem::None;
}

ReplayProblem CheckReplayFits(const Replay& replay, std::uint32_t courseHash, std::uint32_t carHash) {
    // The course is checked first: a replay that fits neither course nor car reports OtherCourse.
    if (replay.courseHash != courseHash) return ReplayProblem::OtherCourse;
    if (replay.carHash != carHash) return ReplayProblem::OtherCar;
    return ReplayProblem::None;
}

const char* ReplayProblemText(ReplayProblem problem) {
    // Each case returns the key for the caller to translate.
    switch (problem) {
        case ReplayProblem::None: return "";
        case ReplayProblem::TooLarge: return N_("sie ist zu gro\u00df f\u00fcr eine Wiederholung");
        case ReplayProblem::CutShort: return N_("sie endet zu fr\u00fch");
        case ReplayProblem::WrongChecksum: return N_("ihre Pr\u00fcfsumme stimmt nicht");
        case ReplayProblem::WrongMagic: return N_("sie ist keine Wiederholung von Tarvik 3D");
        case ReplayProblem::UnknownVersion: return N_("ihre Version kennt dieses Spiel nicht");
        case ReplayProblem::AbsurdCounts: return N_("ihre Zahlen k\u00f6nnen nicht stimmen");
        case ReplayProblem::StepsDoNotAddUp: return N_("ihre Schritte ergeben nicht ihre L\u00e4nge");
        case ReplayProblem::LapsOutsideTheRace: return N_("ihre Runden liegen au\u00dferhalb des Rennens");
        case ReplayProblem::OtherCourse: return N_("sie wurde auf einer anderen Strecke gefahren");
        case ReplayProblem::OtherCar: return N_("sie wurde mit einem anderen Wagen gefahren");
    }
    // Reached only for a value outside the enumerators.
    return "";
}
