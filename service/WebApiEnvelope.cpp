/*
 * Turns named ANSI values into a JSON request and posts it encrypted. WebApiRequest collects the
 * members and writes them in the order they were added; PostEncryptedRequest encrypts the text and
 * sends it as one form field, returning the answer still encoded for WebApiAnswer to decode.
 */
#include "WebApiEnvelope.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Crypto.h"
#include "Http.h"
#include "Settings.h"
#include "TextConvert.h"

WebApiRequest& WebApiRequest::Add(const char* name, const std::string& ansiValue)
{
    std::string utf8;
    // The copy through c_str() ends the value at its first zero byte.
    AnsiToUtf8(utf8, std::string(ansiValue.c_str()));
    m_members.emplace_back(name, utf8);
    return *this;
}

std::string WebApiRequest::Json() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& member : m_members) {
        writer.Key(member.first);
        writer.String(member.second.data(), static_cast<rapidjson::SizeType>(member.second.size()));
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string PostEncryptedRequest(const std::string& path, std::string requestJson, const std::string& baseAddress)
{
    std::string text = AesEncrypt(requestJson, GetSharedKey());
    // Without the shared key there is nothing the service could read.
    if (text.empty())
        return "";
    // Plain Base64 can contain "+", which a form body reads as a space.
    ToUrlSafeBase64(text);
    std::string answer;
    HttpPost(answer, path, baseAddress, "postData=" + text);
    return answer;
}

std::string PostToWebService(const std::string& path, const std::string& requestJson)
{
    return PostEncryptedRequest(path, requestJson, GetSettings().webServiceUrl);
}
