// Remote assistance by code: the code check, the relay launch of the viewer and the two texts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Files.h"
#include "LogWriter.h"
#include "ProcessWide.h"
#include "RemoteAsistDlg.h"
#include "StartupContext.h"
#include "WindowTestSupport.h"

namespace {

constexpr DWORD kDialogStyle = 0x96CA0000;
const wchar_t kWrongCode[] = L"远程码错误";

// Puts a copy of RemoteToolProbe.exe where the dialog starts tvnviewer.exe. Each start leaves its
// command line in the .starts file, from which the tests learn what was launched and with which
// arguments.
class RemoteAssist : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FALSE lets the copy replace a viewer left behind by an earlier run.
        ASSERT_TRUE(CopyFileA((GetExeDir() + "\\..\\tests\\RemoteToolProbe.exe").c_str(), viewer.c_str(), FALSE));
        // Lines from an earlier run would count as starts of this test.
        DeleteFileA(starts.c_str());
        // This address has to come back in the viewer's -host argument.
        g_startupContext.SetRemoteServerIp("127.0.0.8");
        window = dialog.Create(owner.hwnd(), L"远程协助", kDialogStyle, 0, 0, 0, 135, 135);
        ASSERT_NE(nullptr, window);
    }
    void TearDown() override
    {
        DestroyWindow(window);
        DeleteFileA(viewer.c_str());
        DeleteFileA(starts.c_str());
    }

    // Types the code, presses the start button and returns the error label's text.
    std::wstring Start(const std::wstring& code)
    {
        // An old text is put in first, so that a start which leaves the label alone cannot pass
        // for one that set it.
        UiLib::Testing::FindControl(window, L"labErrorMsg")->SetText(L"旧的提示");
        UiLib::Testing::FindControl(window, L"edtRemoteCode")->SetText(code);
        EXPECT_TRUE(UiLib::Testing::Click(window, L"btnStartRemote"));
        return ControlText(window, L"labErrorMsg");
    }

    // Each line begins with the quoted program path. Cutting two characters past the quote and
    // space that end it leaves the arguments, beginning with -host=.
    std::vector<std::string> Starts()
    {
        std::ifstream file(starts, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line.substr(line.find("\" ") + 2));
        return lines;
    }

    // Polls up to 300 times at 50 ms, about 15 s. It returns what is there even when count was not
    // reached, so the caller's comparison reports the difference.
    std::vector<std::string> WaitForStarts(size_t count)
    {
        for (int i = 0; i < 300 && Starts().size() < count; ++i)
            Sleep(50);
        return Starts();
    }

    // Members are initialised in the order of their declaration, so viewer must stay above starts,
    // which is built from it.
    const std::string viewer = GetExeDir() + "\\tvnviewer.exe";
    const std::string starts = viewer + ".starts";
    RecordingOwner owner;
    CRemoteAsistDlg dialog;
    HWND window = nullptr;
};

}  // namespace

TEST_F(RemoteAssist, OpensOnItsLayoutAsAToolWindow)
{
    EXPECT_STREQ(L"CRemoteAsistDlg", dialog.GetWindowClassName());
    EXPECT_STREQ(L"RemoteAsist.xml", dialog.GetLayoutFile());
    RECT rc;
    GetWindowRect(window, &rc);
    EXPECT_EQ(330, rc.right - rc.left);
    EXPECT_EQ(200, rc.bottom - rc.top);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_TRUE(GetClassLongPtrW(window, GCL_STYLE) & CS_DROPSHADOW);
    EXPECT_EQ(L"", ControlText(window, L"labErrorMsg"));
    auto* edit = dynamic_cast<UiLib::CEditUI*>(UiLib::Testing::FindControl(window, L"edtRemoteCode"));
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(L"输入远程码", edit->GetTipValue());
}

TEST_F(RemoteAssist, ValidCodesStartTheViewerThroughTheRelayOthersShowTheirText)
{
    // A code is a machine code and a password, split at the first '#': Mach01#pa#ss#9 gives the
    // password pa#ss#9. Both parts need at least five characters, as abcd#12345 and abcde#1234
    // show. A blank or a quote is refused because it would change how the viewer's command line
    // splits into arguments.
    struct Case {
        std::wstring code;
        const wchar_t* shown;
        const char* arguments;  // null: nothing starts
    } cases[] = {
        {L"", L"远程码不能为空", nullptr},
        {L"abcd#12345", kWrongCode, nullptr},
        {L"abcde12345", kWrongCode, nullptr},
        {L"abcde#1234", kWrongCode, nullptr},
        {L"abcde#12 345", kWrongCode, nullptr},
        {L"abcde#12\"345", kWrongCode, nullptr},
        {L"abcde#12\t345", kWrongCode, nullptr},
        {L"abcde#1234\x01", kWrongCode, nullptr},
        {L"abcde#12345 -viewonly=no", kWrongCode, nullptr},
        {L"机器码机器码#12345", kWrongCode, nullptr},
        {L"abcde#" + std::wstring(256, L'p'), kWrongCode, nullptr},
        {L"abcde#12345", L"", "-host=127.0.0.8:12590 -password=12345 -machinecode=abcde -scale=auto"},
        {L"Mach01#pa#ss#9", L"", "-host=127.0.0.8:12590 -password=pa#ss#9 -machinecode=Mach01 -scale=auto"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(c.shown, Start(c.code)) << c.code.size();
        if (c.arguments) {
            // expected grows with each accepted code and is compared with the whole record, so a
            // start caused by a refused code shows up too.
            expected.push_back(c.arguments);
            EXPECT_EQ(expected, WaitForStarts(expected.size()));
        }
    }
    // A start that comes late would still add its line during this wait.
    Sleep(1500);
    EXPECT_EQ(expected, Starts());
    std::ifstream log(CLogWriter::Instance().CurrentPath(), std::ios::binary);
    std::stringstream logged;
    logged << log.rdbuf();
    // Neither part of a code may reach the log, whether the code was accepted or refused; "12 345"
    // comes from a refused one.
    for (const char* secret : {"Mach01", "pa#ss#9", "12 345", "abcde"})
        EXPECT_EQ(std::string::npos, logged.str().find(secret)) << secret;
}

TEST_F(RemoteAssist, AnUnresolvedRelayStartsNothing)
{
    g_startupContext.SetRemoteServerIp("");
    // The same code starts the viewer in the test above, so the address alone is what stops it
    // here.
    EXPECT_EQ(L"远程服务器地址未就绪,请稍后再试", Start(L"abcde#12345"));
    Sleep(1500);
    EXPECT_TRUE(Starts().empty());
}

TEST(RemoteAssistClose, CloseAndCancelEndTheDialogWithCodeOne)
{
    RecordingOwner owner;
    for (const wchar_t* button : {L"btnClose", L"btnCancel"}) {
        HWND shown = nullptr;
        // ShowModal does not return before the dialog closes, so the click is arranged beforehand
        // and runs once the window appears.
        RunWhenWindowAppears(L"CRemoteAsistDlg", [&shown, button](HWND window) {
            shown = window;
            UiLib::Testing::PostClick(window, button);
        });
        CRemoteAsistDlg dialog;
        ASSERT_NE(nullptr, dialog.CreateOver(owner.hwnd()));
        EXPECT_EQ(1u, dialog.ShowModal()) << button;
        ASSERT_NE(nullptr, shown);
        EXPECT_FALSE(IsWindow(shown));
    }
}
