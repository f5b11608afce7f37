#include "TestLogSupport.h"

#include <fstream>

#include "LogWriter.h"

int CountLogLines(const std::string& text)
{
    std::ifstream log(CLogWriter::Instance().CurrentPath(), std::ios::binary);
    int count = 0;
    for (std::string line; std::getline(log, line);)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}
