#include <windows.h>

#include "LogWriter.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    WriteLog("Tarvo控制台启动[%s]", "2.1.8.8");
    return 0;
}
