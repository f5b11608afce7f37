#pragma once
// One decoded answer of the web service.
#include <string>

#include <rapidjson/document.h>

class WebApiAnswer {
public:
    // body as PostEncryptedRequest returned it.
    explicit WebApiAnswer(const std::string& body);

    // Nothing came back, or an HTML error page did: neither is decoded.
    bool IsNoAnswer() const { return m_received.empty() || IsHtml(); }
    bool IsHtml() const { return !m_received.empty() && m_received[0] == '<'; }
    // The decrypted text is a JSON object; members are looked up only then.
    bool IsObject() const { return m_isJson && m_document.IsObject(); }
    bool HasIntStatus() const;
    // "status" when it is an int, else -1.
    int Status() const;
    // A member of the answer object; null when it is missing or the answer is no object.
    const rapidjson::Value* Member(const char* name) const;
    // A string member of the answer object; "" when it is missing or no string.
    std::string StringMember(const char* name) const;

    // The body with the URL-safe characters mapped back (still encrypted).
    const std::string& Received() const { return m_received; }
    const std::string& Decrypted() const { return m_decrypted; }
    // The decrypted answer for a log line: without web tokens, passwords or remote codes,
    // and only its length when it is no JSON.
    std::string ForLog() const;

private:
    std::string m_received;
    std::string m_decrypted;
    rapidjson::Document m_document;
    bool m_isJson = false;
};

// The ANSI text of a UTF-8 text ("" when it cannot be converted).
std::string AnsiFromUtf8(const std::string& utf8);
