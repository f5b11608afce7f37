#pragma once
// The web service's wire format: request JSON encrypted under the shared key, made URL-safe
// and posted as "postData="; the answer comes back the same way.
#include <string>
#include <utility>
#include <vector>

// Compact JSON object of string members, in the order they are added. Values are the
// console's ANSI texts; each is converted to UTF-8 before it is written, so no GBK byte
// reaches the JSON writer (a GBK trail byte can be a backslash).
class WebApiRequest {
public:
    // The value ends at its first NUL character.
    WebApiRequest& Add(const char* name, const std::string& ansiValue);
    // The UTF-8 JSON text.
    std::string Json() const;

private:
    std::vector<std::pair<const char*, std::string>> m_members;
};

// One round trip to base + "/" + path: the answer body of the last attempt as received,
// whatever its HTTP status, or "" when nothing came back. Never throws.
std::string PostEncryptedRequest(const std::string& path, std::string requestJson, const std::string& baseAddress);

// PostEncryptedRequest to the web service of the settings.
std::string PostToWebService(const std::string& path, const std::string& requestJson);
