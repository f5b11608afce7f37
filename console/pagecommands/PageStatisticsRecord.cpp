/*
 * Checks a page's statistics text and rebuilds it piece by piece. PageStatisticsRecord() cuts the
 * text at its markers and at each '&', IsPlainName() checks the queue and member names, and
 * EncodeValue() encodes what follows a member's first '='. The result is gathered in a local
 * string and handed over at the end, so a failure leaves the record empty.
 */
#include "PageStatisticsRecord.h"

#include <cctype>

#include "TextConvert.h"

namespace {

const char kQueuePrefix[] = "mq=";
const char kDataMark[] = "&data=";
const size_t kMaxNameLength = 64;

bool IsPlainName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength) {
        return false;
    }
    // Taken as unsigned because isalnum() is undefined for the negative values that bytes above
    // 127 may have as char.
    for (unsigned char c : name) {
        if (!isalnum(c) && c != '_') {
            return false;
        }
    }
    return true;
}

bool IsEscape(const std::string& text, size_t at)
{
    // Both digits must lie inside the text, so a trailing "%4" counts as plain text.
    return at + 2 < text.size() && text[at] == '%' && isxdigit(static_cast<unsigned char>(text[at + 1])) &&
           isxdigit(static_cast<unsigned char>(text[at + 2]));
}

// Encodes what UrlEncode would, leaving the page's own %XX escapes whole.
std::string EncodeValue(const std::string& ansiValue)
{
    std::string utf8;
    if (!ansiValue.empty() && !AnsiToUtf8(utf8, ansiValue)) {
        return std::string();
    }
    std::string encoded;
    size_t plainStart = 0;
    // Runs one step past the end to flush the last plain run. For "a%20b", i = 1 encodes "a",
    // copies "%20" and sets plainStart to 4; i = 5 then encodes "b".
    for (size_t i = 0; i <= utf8.size(); ++i) {
        if (i < utf8.size() && !IsEscape(utf8, i)) {
            continue;
        }
        encoded += UrlEncode(utf8.substr(plainStart, i - plainStart));
        if (i < utf8.size()) {
            encoded += utf8.substr(i, 3);
            i += 2;
        }
        plainStart = i + 1;
    }
    return encoded;
}

}  // namespace

bool PageStatisticsRecord(const std::string& pageText, std::string& record)
{
    record.clear();
    if (pageText.size() > kMaxPageRecordLength || pageText.compare(0, sizeof(kQueuePrefix) - 1, kQueuePrefix) != 0) {
        return false;
    }
    const size_t dataAt = pageText.find(kDataMark);
    if (dataAt == std::string::npos) {
        return false;
    }
    // The text begins with "mq=", so dataAt is at least 3 and the length cannot wrap.
    const std::string queue = pageText.substr(sizeof(kQueuePrefix) - 1, dataAt - (sizeof(kQueuePrefix) - 1));
    if (!IsPlainName(queue)) {
        return false;
    }
    std::string text = kQueuePrefix + queue + kDataMark;
    const std::string fields = pageText.substr(dataAt + sizeof(kDataMark) - 1);
    size_t start = 0;
    // An empty field is still checked, so "a=1&" fails on its empty tail. "a=1&b=2" has starts 0
    // and 4, and 8 ends the loop.
    for (bool first = true; start <= fields.size(); first = false) {
        size_t end = fields.find('&', start);
        if (end == std::string::npos) {
            end = fields.size();
        }
        const std::string field = fields.substr(start, end - start);
        const size_t equals = field.find('=');
        if (equals == std::string::npos || !IsPlainName(field.substr(0, equals))) {
            return false;
        }
        text += (first ? "" : "&") + field.substr(0, equals + 1) + EncodeValue(field.substr(equals + 1));
        start = end + 1;
    }
    record = text;
    return true;
}
