/*
 * Writes each answer as one JSON object through CAnswerWriter, whose writing calls return the
 * writer so that they chain. Values turn from ANSI to UTF-8 on the way in, and Ansi() turns the
 * finished text back as a whole. Each Open() needs its Close(), innermost first.
 */
#include "PageCommandAnswers.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "TextConvert.h"

namespace {

// The writer works on UTF-8: in the ANSI code page a character's second byte may be a backslash,
// which escaping would tear from its first.
class CAnswerWriter {
public:
    CAnswerWriter() : m_writer(m_buffer) {}
    CAnswerWriter& Key(const char* name)
    {
        // Names go in unconverted, so they must be UTF-8 already; plain ASCII is.
        m_writer.Key(name);
        return *this;
    }
    CAnswerWriter& Text(const std::string& ansi)
    {
        std::string utf8;
        AnsiToUtf8(utf8, ansi);
        m_writer.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
        return *this;
    }
    CAnswerWriter& Member(const char* name, const std::string& ansi) { return Key(name).Text(ansi); }
    CAnswerWriter& Open()
    {
        m_writer.StartObject();
        return *this;
    }
    CAnswerWriter& Close()
    {
        m_writer.EndObject();
        return *this;
    }
    std::string Ansi() const
    {
        std::string ansi;
        Utf8ToAnsi(ansi, std::string(m_buffer.GetString(), m_buffer.GetSize()));
        return ansi;
    }

private:
    // Declared before m_writer, which is constructed on it.
    rapidjson::StringBuffer m_buffer;
    rapidjson::Writer<rapidjson::StringBuffer> m_writer;
};

}  // namespace

std::string RemoteAnswer(bool launched, const std::string& gid, const std::string& netbarName,
                         const std::string& info, const std::string& suffix)
{
    CAnswerWriter answer;
    answer.Open().Member("fn", "callRemoteSuccess").Key("pars").Open();
    // These literals pass through Text() like any value, so they must be compiled to ANSI bytes.
    answer.Member("status", launched ? "success" : "fail").Member("message", launched ? "操作成功" : "操作失败");
    answer.Key("data").Open().Member("gid", gid);
    // The space is added even before an empty suffix: "A" and "" give "A ".
    answer.Key("logoData").Open().Member("gid", gid).Member("netBarName", netbarName).Member("info", info + " " + suffix);
    // Closes logoData, data, pars and the outer object, in that order.
    answer.Close().Close().Close().Close();
    return answer.Ansi();
}

std::string SysInfoAnswer(const std::string& sys, const std::string& mac, const std::string& version,
                          const std::string& pcname, const std::string& taskId)
{
    CAnswerWriter answer;
    answer.Open().Key("pars").Open();
    answer.Member("sys", sys).Member("mac", mac).Member("ver", version).Member("pcname", pcname);
    // The first Close() ends pars, which puts taskId beside it in the outer object.
    answer.Close().Member("taskId", taskId).Close();
    return answer.Ansi();
}

std::string FailedAnswer(const std::string& taskId)
{
    CAnswerWriter answer;
    answer.Open().Key("pars").Open().Member("status", "fail").Member("message", "操作失败").Close();
    answer.Member("taskId", taskId).Close();
    return answer.Ansi();
}
