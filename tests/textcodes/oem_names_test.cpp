// SPDX-License-Identifier: GPL-3.0-or-later
// Names neither in UTF-8 nor in a Unicode block: the OEM code page follows the
// user's language, and a name is decoded whole before "\" means anything.
#include "OemNames.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

using testsupport::PinnedLocale;

TEST(OemNames, RawBytesUnderEachLanguageDecodeToUtf8)
{
    struct Row {
        const char* locale;
        std::string raw;
        std::string expected;
    };
    const Row rows[] = {
        {"ru_RU.UTF-8", "\x8f\xe0\xa8\xa2\xa5\xe2.txt", "Привет.txt"},
        {"uk_UA.UTF-8", "\x8f\xe0\xa8\xa2\xa5\xe2", "Привет"},
        // 0x5C is the second byte of these characters, not a separator.
        {"ja_JP.UTF-8", "\x95\x5c\\\x95\x5c.txt", "表\\表.txt"},
        {"zh_TW.UTF-8", "\xb3\x5c.txt", "許.txt"},
        {"zh_HK", "\xb3\x5c", "許"},
        {"zh_CN.GB18030", "\xd6\xd0", "中"},
        {"zh_SG.UTF-8", "\xd6\xd0", "中"},
        {"ko_KR.UTF-8", "\xc7\xd1", "한"},
        {"el_GR.UTF-8", "\x80", "Α"},
        {"de_DE.UTF-8", "\xd5", "ı"},
        {"ca_ES@valencia", "\xd5", "ı"},
        {"pl_PL.UTF-8", "\xa5", "ą"},
        {"lt_LT.UTF-8", "\x80", "Ć"},
        {"tr_TR.UTF-8", "\x9f", "ş"},
        {"he_IL.UTF-8", "\x80", "א"},
        {"en_US.UTF-8", "\xd5\x81", "╒ü"},
        {"C", "\xd5", "╒"},
        {"C.UTF-8", "\xd5", "╒"},  // what the test programs pin
        {"zh", "\xd5", "╒"},  // no territory: nothing to choose by
        // A lead byte with nothing after it cannot be decoded; the rest still is.
        {"ja_JP.UTF-8", "a\x95", "a\xEF\xBF\xBD"},
        {"ja_JP.UTF-8", "\x95\x5c\xff\x95\x5c", "表\xEF\xBF\xBD表"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        PinnedLocale pinned(row.locale, nullptr, nullptr);
        textcodes::OemDecoder decoder(textcodes::OemCodePageFromEnvironment());
        const std::string decoded = decoder.Decode(row.raw);
        EXPECT_EQ(decoded, row.expected);
        EXPECT_TRUE(textcodes::IsValidUtf8(decoded));
    }
}

TEST(OemNames, LanguageComesFromLcAllThenLcCtypeThenLang)
{
    struct Row {
        const char *all, *ctype, *lang;
        const char* codePage;
    };
    for (const Row& row :
        {Row{"ru_RU.UTF-8", "ja_JP.UTF-8", "de_DE.UTF-8", "CP866"}, Row{"", "ja_JP.UTF-8", "de_DE.UTF-8", "CP932"},
            Row{nullptr, nullptr, "de_DE", "CP850"}, Row{nullptr, nullptr, nullptr, "CP437"}}) {
        PinnedLocale pinned(row.all, row.ctype, row.lang);
        EXPECT_EQ(textcodes::OemCodePageFromEnvironment(), row.codePage);
    }
}

TEST(OemNames, UnknownCodePageFallsBackTo437)
{
    textcodes::OemDecoder decoder("NO-SUCH-CODE-PAGE");
    EXPECT_EQ(decoder.Decode("\x81"), "ü");
}
