#pragma once
// libcurl's global state, held for the life of one object: curl_global_init with every feature,
// curl_global_cleanup at its end. The result is not checked: a failed start shows as failed
// transfers. Build it before any thread that transfers starts.
class CCurlGlobal {
public:
    CCurlGlobal();
    ~CCurlGlobal();
    CCurlGlobal(const CCurlGlobal&) = delete;
    CCurlGlobal& operator=(const CCurlGlobal&) = delete;
};
