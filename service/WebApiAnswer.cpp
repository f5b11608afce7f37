/*
 * Decodes an answer of the web service once, in the constructor, and then serves lookups from the
 * parsed document. The body passes from URL-safe Base64 through AES to JSON; if a step yields no
 * JSON object, the lookups fall back to -1, null or an empty string, so callers need no check of
 * their own. ForLog gives a version with the secret members removed.
 */
#include "WebApiAnswer.h"

#include <cstdio>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Crypto.h"
#include "JsonAccess.h"
#include "Settings.h"
#include "TextConvert.h"

namespace {

// Matched by exact name at each depth, so a new secret member has to be added here to stay out of
// ForLog.
const char* const kSecretMembers[] = {"web_token", "password", "verify_code", "remote", "remote_code"};

bool IsSecretMember(const rapidjson::Value& name)
{
    for (const char* secret : kSecretMembers) {
        if (name == secret)
            return true;
    }
    return false;
}

void RemoveSecretMembers(rapidjson::Value& value)
{
    if (value.IsArray()) {
        for (auto& element : value.GetArray())
            RemoveSecretMembers(element);
        return;
    }
    if (!value.IsObject())
        return;
    for (auto member = value.MemberBegin(); member != value.MemberEnd();) {
        if (IsSecretMember(member->name)) {
            // EraseMember returns the member after the erased one, so stepping on here would skip
            // a member.
            member = value.EraseMember(member);
        } else {
            RemoveSecretMembers(member->value);
            ++member;
        }
    }
}

} // namespace

WebApiAnswer::WebApiAnswer(const std::string& body) : m_received(body)
{
    if (IsNoAnswer())
        return;
    FromUrlSafeBase64(m_received);
    m_decrypted = AesDecrypt(m_received, GetSharedKey());
    m_isJson = ParseBoundedJson(m_document, m_decrypted.c_str());
}

bool WebApiAnswer::HasIntStatus() const
{
    return IsObject() && IsJsonInt(&m_document, "status");
}

int WebApiAnswer::Status() const
{
    return IsObject() ? GetJsonInt(m_document, "status") : -1;
}

const rapidjson::Value* WebApiAnswer::Member(const char* name) const
{
    return IsObject() ? FindJsonMember(&m_document, name) : nullptr;
}

std::string WebApiAnswer::StringMember(const char* name) const
{
    return IsObject() ? GetJsonString(m_document, name) : std::string();
}

std::string WebApiAnswer::ForLog() const
{
    if (!m_isJson) {
        char text[64];
        snprintf(text, sizeof(text), "<%u bytes, no JSON>", static_cast<unsigned>(m_decrypted.size()));
        return text;
    }
    rapidjson::Document copy;
    // A deep copy, because the removal below would otherwise take the members out of the document
    // that callers still read.
    copy.CopyFrom(m_document, copy.GetAllocator());
    RemoveSecretMembers(copy);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    copy.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string AnsiFromUtf8(const std::string& utf8)
{
    std::string ansi;
    return Utf8ToAnsi(ansi, utf8) ? ansi : std::string();
}
