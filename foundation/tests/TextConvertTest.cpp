/*
 * Checks the conversions between GBK, UTF-16 and UTF-8 and the percent-encoding built for URLs.
 * The expected GBK bytes hold only under code page 936, which the first test verifies.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "TextConvert.h"

namespace {

const std::string kGbkChinese = "\xD6\xD0\xCE\xC4";       // 中文 in code page 936
const std::string kUtf8Chinese = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文 in UTF-8
const std::wstring kWideChinese = L"\x4E2D\x6587";

} // namespace

TEST(TextConvertTest, RunsUnderCodePage936)
{
    // If this fails, the results of the other ANSI tests mean nothing.
    ASSERT_EQ(936u, GetACP());
    // Narrow literals are compiled as GBK.
    EXPECT_EQ(kGbkChinese, std::string("中文"));
}

TEST(TextConvertTest, SingleStepConversions)
{
    std::string narrow;
    std::wstring wide;
    EXPECT_TRUE(AnsiToWide(kGbkChinese, wide));
    EXPECT_EQ(kWideChinese, wide);
    EXPECT_TRUE(WideToAnsi(kWideChinese, narrow));
    EXPECT_EQ(kGbkChinese, narrow);
    EXPECT_TRUE(WideToUtf8(kWideChinese, narrow));
    EXPECT_EQ(kUtf8Chinese, narrow);
    EXPECT_TRUE(Utf8ToWide(kUtf8Chinese, wide));
    EXPECT_EQ(kWideChinese, wide);
}

TEST(TextConvertTest, TwoStepConversionsTakeOutputFirst)
{
    std::string out;
    // The output is the first argument here, unlike in the single-step calls. ASCII passes through
    // unchanged.
    EXPECT_TRUE(AnsiToUtf8(out, "a" + kGbkChinese));
    EXPECT_EQ("a" + kUtf8Chinese, out);
    EXPECT_TRUE(Utf8ToAnsi(out, kUtf8Chinese + "b"));
    EXPECT_EQ(kGbkChinese + "b", out);
    EXPECT_EQ(kWideChinese, AnsiToWideString(kGbkChinese));
}

TEST(TextConvertTest, EmptyInputAndEmbeddedNull)
{
    // Filled beforehand to show that empty input clears the output.
    std::wstring wide = L"keep";
    EXPECT_TRUE(AnsiToWide("", wide));
    EXPECT_EQ(L"", wide);

    std::string narrow;
    // The length of 5 puts the null inside the string; conversion stops there and drops "cd".
    EXPECT_TRUE(WideToUtf8(std::wstring(L"ab\0cd", 5), narrow));
    EXPECT_EQ("ab", narrow);
}

TEST(TextConvertTest, UnrepresentableAndInvalidCharactersAreReplacedNotRefused)
{
    std::string narrow;
    EXPECT_TRUE(WideToAnsi(L"x\x0E01y", narrow)); // a Thai letter has no GBK form
    EXPECT_EQ("x?y", narrow);

    std::wstring wide;
    // The literal is split because "\xFFb" would be read as one longer hex escape. The invalid
    // byte becomes a single replacement character, hence three in all.
    EXPECT_TRUE(Utf8ToWide("a\xFF" "b", wide));
    EXPECT_EQ(3u, wide.size());
    EXPECT_EQ(L'a', wide[0]);
    EXPECT_EQ(L'b', wide[2]);
}

// Exact means that every character has its own GBK code, not a lookalike or "?".
TEST(TextConvertTest, ExactConversionRefusesBestFitAndReplacements)
{
    struct Case {
        const wchar_t* in;
        bool exact;
    } cases[] = {
        {L"a\\\x4E2D\x6587.txt", true},
        {L"\xFF0E\xFF0E\xFF3C", true}, // fullwidth forms have their own GBK codes
        {L"COM\x00B9", false},         // best fit: "COM1"
        {L"\x00A5", false},            // best fit: the fullwidth yen sign
        {L"x\x0E01y", false},          // no GBK form: "?"
        {L"", true},
    };
    for (const Case& c : cases) {
        // On refusal the output must still hold this text; on success it must equal the plain
        // conversion.
        std::string out = "kept";
        // The pointer difference prints the row number of a failing case.
        EXPECT_EQ(c.exact, WideToAnsiExact(c.in, out)) << (&c - cases);
        std::string plain;
        WideToAnsi(c.in, plain);
        EXPECT_EQ(c.exact ? plain : "kept", out) << (&c - cases);
    }
}

TEST(UrlEncodeTest, Table)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a b+c/d=e", "a%20b%2Bc%2Fd%3De"},
        {"~*-._", "~*-._"},
        {"!", "%21"},
        {"AZaz09", "AZaz09"},
        {"%&?", "%25%26%3F"},
        {kGbkChinese.substr(0, 2), "%D6%D0"},
        {std::string("\x00\xFF", 2), "%00%FF"},
        {"", ""},
    };
    // A space becomes %20, not "+", and hex digits are upper case. Bytes are encoded one by one,
    // including a null and those above 0x7F.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(out, UrlEncode(in)) << in;
}

TEST(UrlEncodeTest, Utf8FormOfAnsiText)
{
    EXPECT_EQ("", UrlEncodeUtf8(""));
    // The text is first converted to UTF-8, so two characters of 4 GBK bytes give 6 encoded bytes,
    // unlike the %D6%D0 of the plain form.
    EXPECT_EQ("%E4%B8%AD%E6%96%87", UrlEncodeUtf8(kGbkChinese));
    EXPECT_EQ("Win%207", UrlEncodeUtf8("Win 7"));
}
