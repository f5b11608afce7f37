// Run by http_test.py from an installation folder, against the stand-in peer whose addresses
// arrive in TARVO_PEER_* variables.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <curl/curl.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Files.h"
#include "Http.h"
#include "Settings.h"

namespace {

// At start-up the console initialises libcurl among its process-wide objects; the tests do it here.
class CurlEnvironment : public ::testing::Environment {
public:
    void SetUp() override { curl_global_init(CURL_GLOBAL_ALL); }
    void TearDown() override { curl_global_cleanup(); }
};
[[maybe_unused]] ::testing::Environment* const s_curl = ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string PlainBase() { return Env("TARVO_PEER_HTTP"); }
std::string TlsBase() { return Env("TARVO_PEER_HTTPS"); }

// How many requests the peer has seen for a path (all its servers count together).
int Hits(const std::string& path)
{
    std::string out;
    EXPECT_EQ(0, HttpGet("hits" + path, PlainBase(), out));
    return std::atoi(out.c_str());
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

enum class Method { Get, Post };

int Request(Method method, const std::string& path, const std::string& base, std::string& out,
            const std::string& body = "")
{
    return method == Method::Get ? HttpGet(path, base, out) : HttpPost(out, path, base, body);
}

const char* Name(Method method) { return method == Method::Get ? "GET" : "POST"; }

DWORD ElapsedMs(DWORD start) { return GetTickCount() - start; }

const std::string kVerifyFailed = curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION);

} // namespace

TEST(HttpTest, UrlIsBasePlusSlashPathOrBaseAlone)
{
    struct Case {
        Method method;
        std::string base, path, body, expected;
    } cases[] = {
        {Method::Get, PlainBase() + "/echo/base-only", "", "", "GET /echo/base-only\n"},
        {Method::Get, PlainBase() + "/echo", "a", "", "GET /echo/a\n"},
        {Method::Get, PlainBase() + "/echo", "opt=put&mq=tarvo_active&data=ip%3D1", "", "GET /echo/opt=put&mq=tarvo_active&data=ip%3D1\n"},
        {Method::Post, TlsBase() + "/echo", "clientapi/logout", "postData=ab-_c\nd", "POST /echo/clientapi/logout\npostData=ab-_c\nd"},
        {Method::Post, TlsBase() + "/echo/whole", "", "", "POST /echo/whole\n"},
    };
    for (const Case& c : cases) {
        std::string out = "left over";
        EXPECT_EQ(0, Request(c.method, c.path, c.base, out, c.body)) << c.base << " " << c.path;
        EXPECT_EQ(c.expected, out);
    }
}

TEST(HttpTest, ServerErrorThenSuccessKeepsOnlyTheSecondBody)
{
    for (Method method : {Method::Get, Method::Post}) {
        const std::string path = std::string("flaky/") + Name(method);
        std::string out;
        EXPECT_EQ(0, Request(method, path, TlsBase(), out, "x")) << Name(method);
        EXPECT_EQ("ok-2", out);
        EXPECT_EQ(2, Hits("/" + path));
    }
}

TEST(HttpTest, TwoServerErrorsGive22WithTheSecondBodyAfterTwoWaits)
{
    for (Method method : {Method::Get, Method::Post}) {
        const std::string path = std::string("fail/") + Name(method);
        std::string out;
        const DWORD start = GetTickCount();
        EXPECT_EQ(22, Request(method, path, PlainBase(), out, "x")) << Name(method);
        EXPECT_GE(ElapsedMs(start), 190u) << "100 ms after each of the two attempts";
        EXPECT_EQ("fail-2", out);
        EXPECT_EQ(2, Hits("/" + path));
    }
}

TEST(HttpTest, ServersThatFailVerificationGetNoRequest)
{
    for (const char* server : {"TARVO_PEER_WRONG_HOST", "TARVO_PEER_UNKNOWN_CA"}) {
        for (Method method : {Method::Get, Method::Post}) {
            const std::string path = std::string("echo/refused-") + server + Name(method);
            std::string out = "left over";
            EXPECT_EQ(22, Request(method, path, Env(server), out, "secret body")) << server << Name(method);
            EXPECT_EQ("", out);
            EXPECT_EQ(0, Hits("/" + path));
        }
    }
}

TEST(HttpTest, PostStartedOnHttpsFollowsRedirectsOnlyToHttps)
{
    std::string out;
    EXPECT_EQ(22, HttpPost(out, "to-http/post-leaves-tls", TlsBase(), "postData=x"));
    EXPECT_EQ(0, Hits("/echo/post-leaves-tls"));

    EXPECT_EQ(0, HttpPost(out, "redirect/2/post-stays-on-tls", TlsBase(), "postData=x"));
    EXPECT_EQ("arrived", out);

    EXPECT_EQ(0, HttpGet("to-http/get-may-leave-tls", TlsBase(), out));
    EXPECT_EQ("GET /echo/get-may-leave-tls\n", out);
}

TEST(HttpTest, StalledServerTimesOut)
{
    std::string out;
    EXPECT_EQ(22, HttpGet("stall", PlainBase(), out));
    EXPECT_EQ("", out);
}

// The peer sends as fast as it can, and up to 64 MB: four times what an answer may hold.
TEST(HttpTest, AnswerBeyondTheBodyLimitFailsThereInsteadOfGrowing)
{
    const size_t kBodyLimit = 16 * 1024 * 1024;
    for (Method method : {Method::Get, Method::Post}) {
        const std::string path = std::string("endless/") + Name(method);
        std::string out;
        EXPECT_EQ(22, Request(method, path, PlainBase(), out, "x")) << Name(method);
        EXPECT_LE(out.size(), kBodyLimit) << Name(method);
        EXPECT_GT(out.size(), kBodyLimit - 1024 * 1024) << Name(method) << ": the limit, not the time-out, ended it";
        EXPECT_EQ(2, Hits("/" + path));
    }
}

TEST(HttpTest, WriteCallbacksRefuseMissingTargets)
{
    const char data[] = "abc";
    EXPECT_EQ(0u, AppendToString(data, 1, 3, nullptr));
    std::string target = "x";
    EXPECT_EQ(3u, AppendToString(data, 1, 3, &target));
    EXPECT_EQ("xabc", target);
    EXPECT_EQ(0u, WriteToFile(nullptr, 1, 3, stdout));
    EXPECT_EQ(0u, WriteToFile(data, 1, 3, nullptr));
}

TEST(DownloadTest, BodyIsWrittenByteExactOverHttpAndHttps)
{
    const std::string reference = ReadFile(GetExeDir() + "\\reference.bin");
    ASSERT_GT(reference.size(), 1000000u);
    for (const std::string& base : {PlainBase(), TlsBase()}) {
        const std::string target = GetExeDir() + "\\package.bin";
        WriteFile(target, std::string(reference.size() + 100, 'x'));
        EXPECT_EQ("No error", DownloadFile(base + "/files/reference.bin", target)) << base;
        EXPECT_TRUE(ReadFile(target) == reference) << base;
    }
}

TEST(DownloadTest, NotFoundIsTriedThreeTimesAndLeavesTheErrorBody)
{
    const std::string target = GetExeDir() + "\\missing.bin";
    WriteFile(target, "an older and longer file content");
    const DWORD start = GetTickCount();
    EXPECT_EQ("No error", DownloadFile(PlainBase() + "/missing/download", target));
    EXPECT_GE(ElapsedMs(start), 2000u);
    EXPECT_EQ(3, Hits("/missing/download"));
    EXPECT_EQ("no such file", ReadFile(target));
}

TEST(DownloadTest, FiveRedirectsAreFollowedAndSixAreNot)
{
    const std::string target = GetExeDir() + "\\redirected.bin";
    EXPECT_EQ("No error", DownloadFile(PlainBase() + "/redirect/5/five", target));
    EXPECT_EQ("arrived", ReadFile(target));
    EXPECT_EQ(1, Hits("/redirect/5/five"));

    EXPECT_EQ(curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS), DownloadFile(PlainBase() + "/redirect/6/six", target));
    EXPECT_EQ(3, Hits("/redirect/6/six"));
    EXPECT_EQ(0, Hits("/redirect/0/six"));
}

TEST(DownloadTest, UnverifiedServersAreRefused)
{
    for (const char* server : {"TARVO_PEER_WRONG_HOST", "TARVO_PEER_UNKNOWN_CA"}) {
        const std::string target = GetExeDir() + "\\refused.bin";
        EXPECT_EQ(kVerifyFailed, DownloadFile(Env(server) + "/files/reference.bin", target)) << server;
        EXPECT_EQ("", ReadFile(target));
    }
}

TEST(DownloadTest, FileThatCannotBeCreatedIsReportedAfterThreeAttempts)
{
    const DWORD start = GetTickCount();
    EXPECT_EQ("下载文件时打开文件失败",
              DownloadFile(PlainBase() + "/echo/never-fetched", GetExeDir() + "\\no such folder\\file.bin"));
    EXPECT_GE(ElapsedMs(start), 2000u);
    EXPECT_EQ(0, Hits("/echo/never-fetched"));
}

// settings.ini: DownloadTimeLimit=6. The peer sends 2 KB a second, never slow enough to count as
// stalled, for 15 s: each attempt would last that long and then fail short of the announced length.
TEST(DownloadTest, TricklingServerIsLeftAtTheWholeTimeLimitWithoutFurtherAttempts)
{
    struct Case {
        const char* id;
        DWORD limitMs; // 0: the settings' limit
        DWORD expectedMs;
    } cases[] = {
        {"settings", 0, 6000},
        {"within", 2500, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string path = std::string("/trickle/15/") + c.id;
        const std::string target = GetExeDir() + "\\trickled.bin";
        const DWORD start = GetTickCount();
        const std::string text = c.limitMs ? DownloadFileWithin(PlainBase() + path, target, c.limitMs)
                                           : DownloadFile(PlainBase() + path, target);
        const DWORD elapsed = ElapsedMs(start);
        EXPECT_EQ(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT), text);
        EXPECT_GE(elapsed, c.expectedMs - 200);
        EXPECT_LT(elapsed, c.expectedMs + 2500);
        EXPECT_EQ(1, Hits(path));
        const size_t kept = ReadFile(target).size();
        EXPECT_GT(kept, 0u) << "the attempt was cut while under way";
        EXPECT_LT(kept, 1024u * 1024u);
    }
}

// settings.ini: DownloadSizeLimit=2 (MB); oversized.bin is 3 MB, the endless body up to 64 MB.
TEST(DownloadTest, BodiesBeyondTheSizeLimitAreCutThere)
{
    for (const char* path : {"/endless/download", "/files/oversized.bin"}) {
        const std::string target = GetExeDir() + "\\oversized.bin.part";
        EXPECT_EQ(curl_easy_strerror(CURLE_FILESIZE_EXCEEDED), DownloadFile(PlainBase() + path, target)) << path;
        EXPECT_LE(ReadFile(target).size(), 2u * 1024 * 1024) << path;
    }
}

// Wine's root store holds only the host's authorities, so here the system store can only be
// shown to refuse the test CA: an empty CaBundle must not mean "trust anything".
TEST(SystemStoreTest, WithoutBundleTheTestAuthorityIsNotTrusted)
{
    ASSERT_EQ("", GetSettings().caBundle);
    std::string out = "left over";
    EXPECT_EQ(22, HttpGet("echo/store-without-ca", TlsBase(), out));
    EXPECT_EQ("", out);
    EXPECT_EQ(kVerifyFailed, DownloadFile(TlsBase() + "/echo/store-download", GetExeDir() + "\\store.bin"));
    EXPECT_EQ(0, Hits("/echo/store-without-ca"));
    EXPECT_EQ(0, Hits("/echo/store-download"));
}
