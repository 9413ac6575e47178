#include "cli/Output.h"

#include "diskio/Helpers.h"
#include "ntfs/DeletedFile.h"
#include "ntfs/FileTime.h"
#include "util/Digits.h"

#include <cstdio>
#include <iostream>

namespace tarvik::cli {

void PrintJsonLine(const nlohmann::ordered_json& object) {
    std::cout << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

std::string PrintableText(const std::string& text) {
    std::string out;
    AppendPrintableText(out, text);
    return out;
}

void AppendPrintableText(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Runs of plain bytes are copied at once: a scan's list prints a name per row.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != 0x7F) continue;
        out.append(text, plain, i - plain);
        const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
        out.append(escaped, sizeof escaped);
        plain = i + 1;
    }
    out.append(text, plain, text.size() - plain);
}

std::string FatDateIso(std::uint16_t time, std::uint16_t date) {
    const auto s = DecodeFatDateTime(time, date);
    if (!s) return "";
    // Every field is in range, the year four digits (1980 to 2107).
    char text[19];
    char* at = PutDigits(text, s->year, 4);
    *at++ = '-';
    at = PutDigits(at, s->month, 2);
    *at++ = '-';
    at = PutDigits(at, s->day, 2);
    *at++ = 'T';
    at = PutDigits(at, s->hour, 2);
    *at++ = ':';
    at = PutDigits(at, s->minute, 2);
    *at++ = ':';
    at = PutDigits(at, s->second, 2);
    return std::string(text, at);
}

std::string FatDateText(std::uint16_t time, std::uint16_t date) {
    std::string text = FatDateIso(time, date);
    if (!text.empty()) text[10] = ' ';
    return text;
}

std::string NtfsDateIso(std::uint64_t fileTime) { return ntfs::FileTimeIsoUtc(fileTime); }

std::string NtfsDateText(std::uint64_t fileTime) {
    std::string text = ntfs::FileTimeIsoUtc(fileTime);
    if (text.size() < 20) return "";
    text[10] = ' ';
    text.pop_back();  // the Z: the list says once that its times are UTC
    return text;
}

nlohmann::ordered_json StringOrNull(const std::string& text) {
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

std::string ExtensionOf(const std::string& name) { return ntfs::ExtensionOf(name); }

std::string TypeNameOf(const std::string& name, bool folder) {
    // The attributes the lookup is given: a folder, or an archive-flagged file.
    constexpr std::uint32_t kArchiveFile = 0x80;
    std::string type;
    GetShellTypeName(name, folder ? kAttrDirectory : kArchiveFile, type);
    return type;
}

}  // namespace tarvik::cli
