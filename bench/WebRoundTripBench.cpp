// One web-service round trip through the console's client (the pending-count call), against a
// bare libcurl POST of the same body to the same path of the same service, in turn, from this
// process. settings.ini beside the program names the service, its key and its CA.
//   WebRoundTripBench [rounds]
#include <winsock2.h>
#include <windows.h>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Crypto.h"
#include "Http.h"
#include "Settings.h"
#include "WebApiClient.h"
#include "WebApiEnvelope.h"

namespace {

const int kDefaultRounds = 30;
const char kPath[] = "clientapi/log/num";
const double kTargetRatio = 1.3;

size_t AppendCallback(char* data, size_t size, size_t count, void* target)
{
    return AppendToString(data, size, count, static_cast<std::string*>(target));
}

// The floor: one POST on a fresh handle, verifying the service as the client does; the HTTP
// status, or 0 when the transfer failed.
long BarePost(const std::string& url, const std::string& body, std::string& answer)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return 0;
    answer.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_CAINFO, GetCaBundle().c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
    long status = 0;
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return status;
}

template <typename F>
double TimeMs(F work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : kDefaultRounds;
    const std::string url = GetSettings().webServiceUrl + "/" + kPath;
    std::string body = AesEncrypt(WebApiRequest().Add("web_token", "").Json(), GetSharedKey());
    ToUrlSafeBase64(body);
    body = "postData=" + body;

    CWebApiClient& client = GetWebApiClient();
    std::vector<double> clientMs;
    std::vector<double> bareMs;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        int num = 0;
        bool answered = false;
        clientMs.push_back(TimeMs([&] { answered = client.GetLogNum(num); }));
        std::string answer;
        long status = 0;
        bareMs.push_back(TimeMs([&] { status = BarePost(url, body, answer); }));
        if (!answered || status != 200) {
            std::printf("no answer from %s (client %s, bare POST HTTP %ld)\n", url.c_str(),
                        answered ? "answered" : "failed", status);
            return 1;
        }
        ratios.push_back(clientMs.back() / bareMs.back());
    }

    const double ratio = Median(ratios);
    std::printf("web-service round trip (%s)      %8.2f ms   floor (bare libcurl POST) %8.2f ms"
                "   ratio %.2f   target <= %.1f  %s\n",
                kPath, Median(clientMs), Median(bareMs), ratio, kTargetRatio,
                ratio <= kTargetRatio ? "ok" : "MISSED");
    std::printf("   %d rounds in turn; medians, the ratio is the median of the rounds' ratios\n", rounds);
    return 0;
}
