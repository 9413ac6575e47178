// A bounds-checked little-endian view over bytes read from a disk. Every decoder of on-disk
// structures reads through it, so a corrupt or hostile buffer yields "absent", never a read
// outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarvik {

class ByteView {
public:
    ByteView() = default;
    ByteView(std::span<const std::uint8_t> bytes, std::uint64_t origin = 0)
        : bytes_{bytes}, origin_{origin} {}

    std::size_t size() const { return bytes_.size(); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    // Position of the first byte of the view on the disk, for messages.
    std::uint64_t origin() const { return origin_; }
    std::uint64_t diskOffset(std::size_t at) const { return origin_ + at; }

    bool contains(std::size_t at, std::size_t count) const {
        return at <= bytes_.size() && bytes_.size() - at >= count;
    }

    std::optional<std::uint8_t> u8(std::size_t at) const { return read<std::uint8_t>(at); }
    std::optional<std::uint16_t> u16le(std::size_t at) const { return read<std::uint16_t>(at); }
    std::optional<std::uint32_t> u32le(std::size_t at) const { return read<std::uint32_t>(at); }
    std::optional<std::uint64_t> u64le(std::size_t at) const { return read<std::uint64_t>(at); }

    // Reads that give 0 where the field lies outside the view (some on-disk rules want that).
    std::uint8_t u8or0(std::size_t at) const { return u8(at).value_or(0); }
    std::uint16_t u16or0(std::size_t at) const { return u16le(at).value_or(0); }
    std::uint32_t u32or0(std::size_t at) const { return u32le(at).value_or(0); }
    std::uint64_t u64or0(std::size_t at) const { return u64le(at).value_or(0); }

    // The sub-view [at, at + count), cut to what the view holds.
    ByteView sub(std::size_t at, std::size_t count = SIZE_MAX) const {
        if (at >= bytes_.size()) return ByteView({}, origin_ + at);
        const std::size_t n = std::min(count, bytes_.size() - at);
        return ByteView(bytes_.subspan(at, n), origin_ + at);
    }

    bool startsWith(std::span<const std::uint8_t> prefix, std::size_t at = 0) const {
        if (!contains(at, prefix.size())) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (bytes_[at + i] != prefix[i]) return false;
        return true;
    }
    bool hasAscii(std::size_t at, const char* text) const {
        std::size_t n = 0;
        while (text[n] != '\0') ++n;
        return startsWith({reinterpret_cast<const std::uint8_t*>(text), n}, at);
    }

private:
    template <class T>
    std::optional<T> read(std::size_t at) const {
        if (!contains(at, sizeof(T))) return std::nullopt;
        T v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= T(T(bytes_[at + i]) << (8 * i));
        return v;
    }

    std::span<const std::uint8_t> bytes_;
    std::uint64_t origin_ = 0;
};

// Little-endian stores for building test images and in-memory structures.
inline void putLE(std::span<std::uint8_t> out, std::size_t at, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width && at + i < out.size(); ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace tarvik
