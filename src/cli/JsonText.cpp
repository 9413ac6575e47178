#include "cli/JsonText.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace tarvik::cli {

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (a lead byte from 0x80 up), or 0:
// the library replaces exactly the sequences that this rejects (overlong forms, surrogates,
// code points past U+10FFFF, cut-short or stray bytes).
std::size_t utf8SequenceAt(std::string_view text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const auto lead = at(0);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - i < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (at(k) < 0x80 || at(k) > 0xBF) return 0;
    return length;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    if (!AppendJsonStringBody(out, text)) {
        // Invalid UTF-8: the library replaces it, as it does elsewhere.
        out.pop_back();
        out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out += '"';
}

bool AppendJsonStringBody(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::size_t start = out.size();
    // Runs of bytes that stand for themselves are copied at once.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u >= 0x80) {
            const std::size_t length = utf8SequenceAt(text, i);
            if (length == 0) {
                out.resize(start);
                return false;
            }
            i += length;
            continue;
        }
        if (u >= 0x20 && u != '"' && u != '\\') {
            ++i;
            continue;
        }
        out.append(text, plain, i - plain);
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 0x0F]};
            out.append(escaped, sizeof escaped);
        }
        }
        plain = ++i;
    }
    out.append(text, plain, text.size() - plain);
    return true;
}

void AppendJsonStringOrNull(std::string& out, std::string_view text) {
    if (text.empty())
        out += "null";
    else
        AppendJsonString(out, text);
}

void AppendJsonNumber(std::string& out, std::uint64_t value) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

JsonObjectText& JsonObjectText::Key(std::string_view key) {
    out_ += first_ ? "\"" : ",\"";
    first_ = false;
    // Keys are this program's own words: nothing in them needs an escape.
    out_ += key;
    out_ += "\":";
    return *this;
}

}  // namespace tarvik::cli
