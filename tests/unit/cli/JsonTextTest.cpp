// The JSON lines written by hand read as the library writes them: escapes, control bytes,
// text beyond ASCII, invalid UTF-8 replaced, null for "".
#include "cli/JsonText.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tarvik::cli {
namespace {

std::string library(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(JsonText, StringsAsTheLibraryWritesThem) {
    const std::string cases[] = {
        "",
        "plain name.txt",
        "quote \" and backslash \\ and slash /",
        std::string("controls \b\f\n\r\t \x01\x1f\x7f end"),
        std::string("a nul \0 inside", 14),
        "\xc3\xa9t\xc3\xa9 \xe5\xad\x97\xe8\x8a\x82 \xf0\x9f\x98\x80",  // valid UTF-8
        "cut \xc3",                                                        // invalid: cut short
        "stray \x80\xbf and \xff",                                         // invalid bytes
        "overlong \xc0\xaf",
        "overlong three \xe0\x80\xaf, four \xf0\x80\x80\xaf",
        "surrogate \xed\xa0\x80 and last \xed\x9f\xbf",                // invalid, then valid U+D7FF
        "past U+10FFFF \xf4\x90\x80\x80, at it \xf4\x8f\xbf\xbf, \xf5\x80",
        "cut four \xf0\x9f\x98",
        "valid \xc3\xa9 then a tab\t then cut \xe5\xad",                   // escapes before a replacement
        "\xe5\xad\x97\"\x01\\",                                          // text beyond ASCII, then escapes
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        std::string out;
        AppendJsonString(out, text);
        EXPECT_EQ(out, library(text));
    }
}

TEST(JsonText, ObjectsAsTheLibraryWritesThem) {
    std::string out;
    JsonObjectText line(out);
    line.Num("position", 0xFFFFFFFFFFFFFFFFull).Str("name", "a \"b\"").StrOrNull("created", "").Bool("ok", false);
    line.StrOrNull("modified", "2004-05-06T12:54:56Z").Str("path", "d\xc3\xa9/x\ty \xff");
    line.End();
    const nlohmann::ordered_json expected = {{"position", 0xFFFFFFFFFFFFFFFFull}, {"name", "a \"b\""},
                                             {"created", nullptr}, {"ok", false},
                                             {"modified", "2004-05-06T12:54:56Z"}, {"path", "d\xc3\xa9/x\ty \xff"}};
    EXPECT_EQ(out, library(expected));
}

}  // namespace
}  // namespace tarvik::cli
