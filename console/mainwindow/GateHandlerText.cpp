#include "GateHandlerText.h"

#include <cstring>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "GateProtocol.h"
#include "JsonAccess.h"
#include "TextConvert.h"

namespace {

// A fragment that fits the gate's largest payload; nothing longer can come in one packet.
constexpr size_t kMaxFragment = 1024;

std::string NoDataValues()
{
    std::string values = "-1";
    for (int i = 1; i < 30; ++i) {
        values += "|-1";
    }
    return values;
}

// How a UTF-16 unit is written in a single-quoted script string; null when it stands as it is.
const wchar_t* ScriptEscape(wchar_t c)
{
    switch (c) {
    case L'\\':
        return L"\\\\";
    case L'\'':
        return L"\\'";
    case L'\r':
        return L"\\r";
    case L'\n':
        return L"\\n";
    case 0x2028:
        return L"\\u2028";
    case 0x2029:
        return L"\\u2029";
    case L'<':  // so that no "</script>" ends a script element around this one
        return L"\\x3C";
    default:
        return nullptr;
    }
}

}  // namespace

const std::string& NoPerformanceDataFragment()
{
    static const std::string fragment =
        "\"C\":\"" + NoDataValues() + "\",\t\t\t\t\t\t\t\t\t \"M\":\"" + NoDataValues() + "\"";
    return fragment;
}

bool BuildPerformanceScript(const char* fragment, std::wstring& script)
{
    script.clear();
    if (!fragment || std::strlen(fragment) > kMaxFragment) {
        return false;
    }
    // The gate's text is ANSI: it becomes UTF-16 before anything is escaped, so no escape can
    // join the byte before it into one character of the code page.
    std::wstring wideFragment;
    std::string utf8;
    if (!AnsiToWide(fragment, wideFragment) || !WideToUtf8(L"{" + wideFragment + L"}", utf8)) {
        return false;
    }
    rapidjson::Document members;
    if (!ParseBoundedJson(members, utf8.c_str()) || !members.IsObject()) {
        return false;
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("pars");
    members.Accept(writer);
    writer.Key("fn");
    writer.String("clientRenderChart");
    writer.EndObject();
    // Bytes that form no UTF-8 character (a lone surrogate written by an escape) are replaced.
    std::wstring json;
    if (!Utf8ToWide(std::string(buffer.GetString(), buffer.GetSize()), json)) {
        return false;
    }
    script = L"window.JsHandleCallback('" + EscapeForSingleQuotedScript(json) + L"');";
    return true;
}

std::wstring EscapeForSingleQuotedScript(const std::wstring& text)
{
    std::wstring escaped;
    escaped.reserve(text.size() + 16);
    for (const wchar_t c : text) {
        const wchar_t* escape = ScriptEscape(c);
        if (escape) {
            escaped += escape;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

bool BuildClientRemoteRequest(const std::string& clientIp, int toolType, std::string& json)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("CommandCode");
    writer.Int(CmdRequestClientRemote);
    writer.Key("ip");
    writer.String(clientIp.c_str(), static_cast<rapidjson::SizeType>(clientIp.size()));
    writer.Key("type");
    writer.Int(toolType);
    writer.EndObject();
    if (buffer.GetSize() > kMaxClientRemoteRequest) {
        json.clear();
        return false;
    }
    json = buffer.GetString();
    return true;
}

ForwardedParse ParseForwardedMessage(const char* json, ForwardedRemoteCode& answer)
{
    rapidjson::Document document;
    if (!json || !ParseBoundedJson(document, json) || !document.IsObject()) {
        return ForwardedParse::BadJson;
    }
    if (!IsJsonInt(&document, "CommandCode")) {
        return ForwardedParse::BadCommand;
    }
    if (GetJsonInt(document, "CommandCode") != CmdRemoteCodeReply) {
        return ForwardedParse::OtherCommand;
    }
    answer.type = GetJsonInt(document, "type");
    answer.authCode = GetJsonString(document, "AuthCode");
    return ForwardedParse::Ok;
}
