#pragma once
// The statistics record a page hands over with "DataStatistics": "mq=<queue>&data=<name>=<value>
// [&<name>=<value>...]". It becomes the path of a request to the statistics server, so the queue
// and member names must be plain names (letters, digits, '_'), and every value goes URL-encoded
// as UTF-8; escapes the page already wrote (%XX) stay as they are.
#include <string>

const size_t kMaxPageRecordLength = 4096;

// False (record empty) when the text is not such a record or is longer than kMaxPageRecordLength.
bool PageStatisticsRecord(const std::string& pageText, std::string& record);
