// JSON lines written straight into a string, for the commands that print one object per row
// of a long list: building a JSON object per row cost the NTFS scan more than the scan itself.
// The text is the same as nlohmann::json's dump() with invalid UTF-8 replaced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik::cli {

// Text as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);
// The same without the quotes, when the text is valid UTF-8: the escapes of two such texts
// joined are those of the joined text. False, with nothing appended, for invalid UTF-8.
bool AppendJsonStringBody(std::string& out, std::string_view text);
// A JSON string, or null for "".
void AppendJsonStringOrNull(std::string& out, std::string_view text);
void AppendJsonNumber(std::string& out, std::uint64_t value);

// {"key":value,...}: Key opens each member, the caller appends its value.
class JsonObjectText {
public:
    explicit JsonObjectText(std::string& out) : out_(out) { out_ += '{'; }
    JsonObjectText& Key(std::string_view key);
    JsonObjectText& Str(std::string_view key, std::string_view value) {
        Key(key);
        AppendJsonString(out_, value);
        return *this;
    }
    JsonObjectText& StrOrNull(std::string_view key, std::string_view value) {
        Key(key);
        AppendJsonStringOrNull(out_, value);
        return *this;
    }
    JsonObjectText& Num(std::string_view key, std::uint64_t value) {
        Key(key);
        AppendJsonNumber(out_, value);
        return *this;
    }
    JsonObjectText& Bool(std::string_view key, bool value) {
        Key(key);
        out_ += value ? "true" : "false";
        return *this;
    }
    void End() { out_ += '}'; }

private:
    std::string& out_;
    bool first_ = true;
};

}  // namespace tarvik::cli
