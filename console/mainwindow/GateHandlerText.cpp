#include "GateHandlerText.h"

#include <cstring>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "GateProtocol.h"

namespace {

// A fragment that fits the gate's largest payload; nothing longer can come in one packet.
constexpr size_t kMaxFragment = 1024;
constexpr unsigned kIterativeParse = rapidjson::kParseIterativeFlag;

std::string NoDataValues()
{
    std::string values = "-1";
    for (int i = 1; i < 30; ++i) {
        values += "|-1";
    }
    return values;
}

}  // namespace

const std::string& NoPerformanceDataFragment()
{
    static const std::string fragment =
        "\"C\":\"" + NoDataValues() + "\",\t\t\t\t\t\t\t\t\t \"M\":\"" + NoDataValues() + "\"";
    return fragment;
}

bool BuildPerformanceScript(const char* fragment, std::string& script)
{
    script.clear();
    if (!fragment || std::strlen(fragment) > kMaxFragment) {
        return false;
    }
    rapidjson::Document members;
    // Iterative parsing: a deeply nested fragment cannot exhaust the stack.
    if (members.Parse<kIterativeParse>(("{" + std::string(fragment) + "}").c_str()).HasParseError() ||
        !members.IsObject()) {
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
    script = "window.JsHandleCallback('" + EscapeForSingleQuotedScript(buffer.GetString()) + "');";
    return true;
}

std::string EscapeForSingleQuotedScript(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // U+2028 and U+2029 in UTF-8: E2 80 A8 and E2 80 A9, line ends to a script.
        if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
            (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            escaped += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\'':
            escaped += "\\'";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            escaped += c;
            break;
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
    if (!json || document.Parse<kIterativeParse>(json).HasParseError() || !document.IsObject()) {
        return ForwardedParse::BadJson;
    }
    const auto command = document.FindMember("CommandCode");
    if (command == document.MemberEnd() || !command->value.IsInt()) {
        return ForwardedParse::BadCommand;
    }
    if (command->value.GetInt() != CmdRemoteCodeReply) {
        return ForwardedParse::OtherCommand;
    }
    const auto type = document.FindMember("type");
    answer.type = type != document.MemberEnd() && type->value.IsInt() ? type->value.GetInt() : -1;
    const auto code = document.FindMember("AuthCode");
    answer.authCode = code != document.MemberEnd() && code->value.IsString() ? code->value.GetString() : "";
    return ForwardedParse::Ok;
}
