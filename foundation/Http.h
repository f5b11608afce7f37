#pragma once
// Blocking HTTP transfers over libcurl. Every call builds its own easy handle, so any thread may
// transfer at once; libcurl's global initialisation is expected to have run at start-up.
// Every TLS connection verifies the server's certificate chain and host name against the
// CaBundle setting, or against the Windows certificate store when that setting is empty.
#include <cstddef>
#include <cstdio>
#include <string>

// GET of base + "/" + path (base alone for an empty path): 0 when an attempt was answered with
// HTTP 200, else 22 after two attempts of at most 5 s, 100 ms apart. out holds the body of the last
// attempt, also for other statuses; a body beyond 16 MB fails the attempt.
int HttpGet(const std::string& path, const std::string& base, std::string& out);
// As HttpGet with postFields as the request body. A request sent over https follows redirects
// only to https addresses.
int HttpPost(std::string& out, const std::string& path, const std::string& base, const std::string& postFields);
// Writes the body of url into filePath (recreated for each attempt), up to three attempts 1000 ms
// apart and at most 5 redirects, all within the download time limit; a body beyond the download
// size limit is cut there (GetDownloadLimits). Returns libcurl's description of the last attempt's
// result ("No error" after a complete transfer, whatever the status), or "下载文件时打开文件失败".
// The file keeps what the last attempt wrote.
std::string DownloadFile(const std::string& url, const std::string& filePath);
// As DownloadFile, with all attempts within timeLimitMs (for callers that share one bound among
// several downloads).
std::string DownloadFileWithin(const std::string& url, const std::string& filePath, unsigned long timeLimitMs);

// libcurl write callbacks.
size_t AppendToString(const char* data, size_t size, size_t count, std::string* target);
size_t WriteToFile(const char* data, size_t size, size_t count, FILE* file);
