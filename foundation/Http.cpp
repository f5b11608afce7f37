#include "Http.h"

#include <winsock2.h>
#include <windows.h>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Deadline.h"
#include "Settings.h"

namespace {

const long kHttpOk = 200;
const int kRequestFailed = 22;
const int kRequestAttempts = 2;
const DWORD kRequestRetryDelayMs = 100;
const long kRequestTimeoutSeconds = 5;
const long kRequestConnectTimeoutSeconds = 3;
const long kDnsCacheSeconds = 259200;

// The web service's largest answers (the group list of thousands of netbars) are a few megabytes;
// anything past this is not an answer and must not grow in memory.
const size_t kResponseSizeLimitBytes = 16 * 1024 * 1024;

const int kDownloadAttempts = 3;
const DWORD kDownloadRetryDelayMs = 1000;
const long kDownloadMaxRedirects = 5;
// A dead or stalled server gives up early; a slow or endless one ends at the download's limits
// (GetDownloadLimits).
const long kDownloadConnectTimeoutSeconds = 15;
const long kDownloadLowSpeedBytesPerSecond = 1024;
const long kDownloadLowSpeedSeconds = 30;
const char kOpenFileFailed[] = "下载文件时打开文件失败";

struct EasyHandleCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleCleanup>;

struct FileClose {
    void operator()(FILE* file) const { fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileClose>;

// Taking fewer bytes than offered makes libcurl end the transfer with a write error.
size_t AppendCallback(char* data, size_t size, size_t count, void* target)
{
    std::string* body = static_cast<std::string*>(target);
    if (body && body->size() + size * count > kResponseSizeLimitBytes)
        return 0;
    return AppendToString(data, size, count, body);
}

// The file of one download attempt and what has been written to it.
struct DownloadTarget {
    FILE* file;
    unsigned long long limit;
    unsigned long long written = 0;
    bool exceeded = false;
};

size_t FileCallback(char* data, size_t size, size_t count, void* target)
{
    DownloadTarget* download = static_cast<DownloadTarget*>(target);
    if (download->written + size * count > download->limit) {
        download->exceeded = true;
        return 0;
    }
    const size_t written = WriteToFile(data, size, count, download->file);
    download->written += written * size;
    return written;
}

bool IsHttpsUrl(const std::string& url)
{
    return _strnicmp(url.c_str(), "https://", 8) == 0;
}

void SetTlsVerification(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string& bundle = GetCaBundle();
    if (bundle.empty())
        curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    else
        curl_easy_setopt(curl, CURLOPT_CAINFO, bundle.c_str());
}

// Only a complete transfer whose final answer is 200 counts: a body cut off by a time-out
// after a 200 status line is a failure.
bool Succeeded(CURL* curl, CURLcode result)
{
    long code = 0;
    return result == CURLE_OK && curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK &&
           code == kHttpOk;
}

int PerformRequest(const std::string& path, const std::string& base, const std::string* postFields,
                   std::string& out)
{
    out.clear();
    const std::string url = path.empty() ? base : base + "/" + path;
    EasyHandle handle(curl_easy_init());
    if (!handle)
        return kRequestFailed;
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kRequestConnectTimeoutSeconds);
    if (postFields) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postFields->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postFields->c_str());
        // The web-service bodies carry the session: once on TLS, they stay on TLS.
        if (IsHttpsUrl(url))
            curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    }
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, kDnsCacheSeconds);
    SetTlsVerification(curl);

    for (int attempt = 0; attempt < kRequestAttempts; ++attempt) {
        out.clear();
        if (Succeeded(curl, curl_easy_perform(curl)))
            return 0;
        Sleep(kRequestRetryDelayMs);
    }
    return kRequestFailed;
}

bool DownloadAttempt(const std::string& url, const std::string& filePath, DWORD timeLimitMs, std::string& text)
{
    text.clear();
    DeleteFileA(filePath.c_str());
    FileHandle file(fopen(filePath.c_str(), "wb+"));
    if (!file) {
        text = kOpenFileFailed;
        return false;
    }
    EasyHandle handle(curl_easy_init());
    if (!handle) {
        text = curl_easy_strerror(CURLE_FAILED_INIT);
        return false;
    }
    DownloadTarget target{file.get(), GetDownloadLimits().sizeLimitBytes};
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, FileCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kDownloadMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kDownloadConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kDownloadLowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kDownloadLowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeLimitMs));
    // Refuses an announced length at once; a body without one is cut by FileCallback.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(target.limit));
    SetTlsVerification(curl);

    const CURLcode result = curl_easy_perform(curl);
    text = curl_easy_strerror(target.exceeded ? CURLE_FILESIZE_EXCEEDED : result);
    return Succeeded(curl, result);
}

} // namespace

int HttpGet(const std::string& path, const std::string& base, std::string& out)
{
    return PerformRequest(path, base, nullptr, out);
}

int HttpPost(std::string& out, const std::string& path, const std::string& base, const std::string& postFields)
{
    return PerformRequest(path, base, &postFields, out);
}

std::string DownloadFile(const std::string& url, const std::string& filePath)
{
    return DownloadFileWithin(url, filePath, GetDownloadLimits().timeLimitMs);
}

std::string DownloadFileWithin(const std::string& url, const std::string& filePath, DWORD timeLimitMs)
{
    const ULONGLONG deadline = DeadlineAfter(timeLimitMs);
    std::string text = curl_easy_strerror(CURLE_OPERATION_TIMEDOUT);
    for (int attempt = 0; attempt < kDownloadAttempts; ++attempt) {
        // libcurl reads a time-out of 0 as none at all.
        const DWORD remaining = MsUntil(deadline);
        if (remaining == 0)
            break;
        if (DownloadAttempt(url, filePath, remaining, text))
            return text;
        Sleep(std::min(kDownloadRetryDelayMs, MsUntil(deadline)));
    }
    return text;
}

size_t AppendToString(const char* data, size_t size, size_t count, std::string* target)
{
    if (!target)
        return 0;
    target->append(data, size * count);
    return size * count;
}

size_t WriteToFile(const char* data, size_t size, size_t count, FILE* file)
{
    if (!data || !file || size == 0 || count == 0)
        return 0;
    return fwrite(data, size, count, file);
}
