#include "archive/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePage, LocaleNamesPickTheWindowsAnsiPage) {
    const std::vector<std::pair<const char*, CodePage::Id>> cases = {
        {"ru_RU.UTF-8", 1251}, {"uk_UA", 1251},      {"be", 1251},          {"bg_BG.UTF-8", 1251},
        {"sr_RS@latin", 1251}, {"mk", 1251},         {"cs_CZ", 1250},       {"pl_PL.UTF-8", 1250},
        {"sk", 1250},          {"hu", 1250},         {"hr", 1250},          {"sl", 1250},
        {"ro", 1250},          {"sq_AL", 1250},      {"el_GR", 1253},       {"tr_TR", 1254},
        {"az", 1254},          {"he_IL", 1255},      {"ar_EG", 1256},       {"fa_IR", 1256},
        {"ur", 1256},          {"et", 1257},         {"lv_LV", 1257},       {"lt", 1257},
        {"vi_VN", 1258},       {"th_TH.UTF-8", 874}, {"en_US.UTF-8", 1252}, {"de_DE", 1252},
        {"C", 1252},           {"POSIX", 1252},      {"C.UTF-8", 1252},     {"", 1252},
        {"RU_ru", 1251},
    };
    for (const auto& [locale, page] : cases) {
        EXPECT_EQ(CodePage::ForLocaleName(locale), page) << locale;
    }
}

struct DecodeCase {
    CodePage::Id page;
    unsigned byte;
    char16_t expected;
};

TEST(CodePage, DecodingIsTotalAndUndefinedBytesBecomeTheirOwnValue) {
    const std::vector<DecodeCase> cases = {
        {1252, 0x41, u'A'},   {1252, 0x00, 0x0000}, {1252, 0x80, 0x20AC}, {1252, 0x81, 0x0081},
        {1252, 0x9D, 0x009D}, {1252, 0xE9, 0x00E9}, {1251, 0xC0, 0x0410}, {1251, 0xFF, 0x044F},
        {1251, 0x98, 0x0098}, {1250, 0x8A, 0x0160}, {1250, 0x83, 0x0083}, {1253, 0xC1, 0x0391},
        {1253, 0xAA, 0x00AA}, {1254, 0xD0, 0x011E}, {1255, 0xE0, 0x05D0}, {1255, 0xD9, 0x00D9},
        {1256, 0xC7, 0x0627}, {1257, 0xC0, 0x0104}, {1257, 0xA1, 0x00A1}, {1258, 0x41, u'A'},
        {1258, 0xC3, 0x0102}, {874, 0xA1, 0x0E01},  {874, 0xDB, 0x00DB},  {874, 0x80, 0x20AC},
    };
    for (const DecodeCase& c : cases) {
        const std::u16string decoded = CodePage::Decode(std::string(1, static_cast<char>(c.byte)), c.page);
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_EQ(static_cast<unsigned>(decoded[0]), static_cast<unsigned>(c.expected))
            << "page " << c.page << " byte " << std::hex << c.byte;
    }
}

TEST(CodePage, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    for (CodePage::Id page : {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 874}) {
        const std::u16string text = CodePage::Decode(all, page);
        ASSERT_EQ(text.size(), 256u) << page;
        EXPECT_EQ(CodePage::Encode(text, page), all) << page;
    }
}

TEST(CodePage, EncodingReplacesMissingCharactersWithQuestionMarks) {
    EXPECT_EQ(CodePage::Encode(u"a\u0416b", 1252), "a?b");
    EXPECT_EQ(CodePage::Encode(u"\u0416", 1251), "\xC6");
    EXPECT_EQ(CodePage::Encode(u"x\U0001F600y", 1251), "x?y");
}

TEST(CodePage, Utf8RoundTrip) {
    const std::u16string text = u"a\u00E9\u0416\U0001F600";
    EXPECT_EQ(CodePage::ToUtf8(text), "a\xC3\xA9\xD0\x96\xF0\x9F\x98\x80");
    EXPECT_EQ(CodePage::FromUtf8(CodePage::ToUtf8(text)), text);
    EXPECT_EQ(CodePage::FromUtf8("a\xFF"), u"a\uFFFD");
    EXPECT_EQ(CodePage::ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

} // namespace
