#include <gtest/gtest.h>

#include <string>

#include "QrAddresses.h"

namespace {
const wchar_t kPortal[] = L"https://portal.example.com";

struct PortalCase {
    const wchar_t* address;
    bool accepted;
    const wchar_t* token;
};

class PortalAddressTest : public testing::TestWithParam<PortalCase> {};

TEST_P(PortalAddressTest, OnlyThePortalsSignInAddressGivesAToken)
{
    const PortalCase& c = GetParam();
    std::wstring token = L"unchanged";
    EXPECT_EQ(c.accepted, TokenFromPortalAddress(c.address, kPortal, token)) << c.address;
    EXPECT_EQ(c.token, token) << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PortalAddressTest,
    testing::Values(
        PortalCase{L"https://portal.example.com/login?token=abc", true, L"abc"},
        // Verbatim: no decoding, fragments and further members included, the second "token=" kept.
        PortalCase{L"https://portal.example.com/login?token=a%2Bb&x=1#top", true, L"a%2Bb&x=1#top"},
        PortalCase{L"https://portal.example.com/login?token=one&token=two", true, L"one&token=two"},
        PortalCase{L"https://portal.example.com/login?from=qr&token=t1", true, L"t1"},
        PortalCase{L"HTTPS://Portal.Example.COM:443/login?token=t2", true, L"t2"},
        PortalCase{L"https://portal.example.com/login?token=", true, L""},
        // A text prefix is not enough: host, port, scheme and path must be the portal's.
        PortalCase{L"https://portal.example.com.evil.test/login?token=x", false, L"unchanged"},
        PortalCase{L"https://portal.example.com@evil.test/login?token=x", false, L"unchanged"},
        PortalCase{L"https://evil.test/?u=https://portal.example.com/login&token=x", false, L"unchanged"},
        PortalCase{L"https://portal.example.com:8443/login?token=x", false, L"unchanged"},
        PortalCase{L"http://portal.example.com/login?token=x", false, L"unchanged"},
        PortalCase{L"https://portal.example.com/loginx?token=x", false, L"unchanged"},
        PortalCase{L"https://portal.example.com/login/x?token=x", false, L"unchanged"},
        PortalCase{L"https://portal.example.com/other?token=x", false, L"unchanged"},
        PortalCase{L"https://account.example.com/login?token=x", false, L"unchanged"},
        // The sign-in address without a token leaves the page going.
        PortalCase{L"https://portal.example.com/login?qrcode=1", false, L"unchanged"},
        PortalCase{L"about:blank", false, L"unchanged"}));

TEST(PortalAddressTest, APortalWithAPathSignsInBelowIt)
{
    std::wstring token;
    EXPECT_TRUE(TokenFromPortalAddress(L"https://127.0.0.1:9443/portal/login?token=t", L"https://127.0.0.1:9443/portal", token));
    EXPECT_EQ(L"t", token);
    EXPECT_FALSE(TokenFromPortalAddress(L"https://127.0.0.1:9443/login?token=t", L"https://127.0.0.1:9443/portal", token));
}

TEST(QrPageAddressTest, NamesThePortalsSignInAddressUnencoded)
{
    EXPECT_EQ(L"https://account.example.com/new/v2/wechat/brisel/login.do?channelId=344"
              L"&fromurl=https://portal.example.com/login&backurl=https://portal.example.com/login&self_redirect=true",
              QrPageAddress({L"https://account.example.com", kPortal}));
}

TEST(CallerBufferTest, WrittenOnlyWhenTheTextFitsWithRoomToSpare)
{
    struct Case {
        size_t length;
        int capacity;
        bool written;
    } cases[] = {{255, 256, true}, {256, 256, false}, {300, 256, false}, {0, 256, false}, {1, 2, true}, {1, 1, false},
                 {1, 0, false}, {1, -5, false}};
    for (const Case& c : cases) {
        wchar_t buffer[300];
        std::wmemset(buffer, L'#', 300);
        std::wstring text(c.length, L't');
        EXPECT_EQ(c.written, CopyToCallerBuffer(text, buffer, c.capacity)) << c.length << " in " << c.capacity;
        // Exactly the text's characters, no terminating null; the rest stays as the caller left it.
        size_t written = c.written ? c.length : 0;
        EXPECT_EQ(std::wstring(written, L't') + std::wstring(300 - written, L'#'), std::wstring(buffer, 300));
    }
    EXPECT_FALSE(CopyToCallerBuffer(L"t", nullptr, 5));
}

}  // namespace
