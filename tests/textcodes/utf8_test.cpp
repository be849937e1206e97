// SPDX-License-Identifier: GPL-3.0-or-later
// The one UTF-8 decoder and encoder that names, link targets and passwords share.
#include "Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Collects what the decoder yields until pos reaches the end of the text, with an empty optional
// wherever it refuses. The loop has no step of its own, so NextCodePoint must move pos forward on
// failure too, or it would never end.
std::vector<std::optional<char32_t>> CodePoints(std::string_view text)
{
    std::vector<std::optional<char32_t>> out;
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(textcodes::NextCodePoint(text, pos));
    return out;
}

}  // namespace

TEST(Utf8, DecodesWellFormedSequencesAndStepsOverEachBadByte)
{
    struct Row {
        const char* what;
        std::string text;
        std::vector<std::optional<char32_t>> expected;
    };
    // An empty optional stands for one refused byte, so the surrogate ED A0 80 expects three of
    // them, not one for the whole sequence.
    const std::optional<char32_t> bad;
    const Row rows[] = {
        {"ASCII and a zero", std::string("a\0", 2), {U'a', U'\0'}},
        {"two, three and four bytes", "\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80", {U'ü', U'€', U'\U0001F600'}},
        {"the ends of each length", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf",
            {U'\u0080', U'\u07FF', U'\u0800', U'\uFFFF', U'\U0010FFFF'}},
        {"overlong forms", "\xc0\x80\xe0\x9f\xbf", {bad, bad, bad, bad, bad}},
        {"a surrogate", "\xed\xa0\x80", {bad, bad, bad}},
        {"past U+10FFFF", "\xf4\x90\x80\x80", {bad, bad, bad, bad}},
        {"a lead byte that starts nothing", "\xf5\x80", {bad, bad}},
        {"a stray continuation byte",
            "\x80"
            "a",
            {bad, U'a'}},
        {"a cut-off sequence, then text",
            "\xe2\x82"
            "a",
            {bad, bad, U'a'}},
        {"a cut-off sequence at the end", "a\xf0\x9f\x98", {U'a', bad, bad, bad}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(CodePoints(row.text), row.expected);
        // Two empty optionals compare equal, so this finds the first refused byte; a row counts as
        // valid only if it expects none.
        const bool allGood = std::find(row.expected.begin(), row.expected.end(), bad) == row.expected.end();
        EXPECT_EQ(textcodes::IsValidUtf8(row.text), allGood);
    }
}

TEST(Utf8, EncodesWhatItDecodesAndReplacesWhatIsNoCharacter)
{
    for (const char32_t c : {U'\0', U'a', U'\u007F', U'\u0080', U'ü', U'\u07FF', U'\u0800', U'€', U'\uFFFF',
             U'\U00010000', U'\U0001F600', U'\U0010FFFF'}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        std::string text;
        textcodes::AppendUtf8(text, c);
        std::size_t pos = 0;
        EXPECT_EQ(textcodes::NextCodePoint(text, pos), c);
        // Landing on the end shows that the encoder wrote a single sequence and the decoder took
        // all its bytes.
        EXPECT_EQ(pos, text.size());
    }
    // The first two are the ends of the surrogate range, the others lie past U+10FFFF. The string
    // is built from the returned length, here three of the four bytes.
    for (const char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        char bytes[4];
        EXPECT_EQ(std::string(bytes, textcodes::EncodeUtf8(c, bytes)), "\xEF\xBF\xBD") << static_cast<unsigned>(c);
    }
}
