/*
 * Installs real Windows services and checks that RemoveService stops and deletes them. It needs
 * administrator rights. RemoveService gives 0 in each of these cases, even for a missing service,
 * so the tests judge it by its log lines, their order and whether the service still exists.
 * TestService installs a service but does not remove it: that is left to the call under test.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "Processes.h"
#include "TestFiles.h"

namespace {

// Installs the project's test service under name, started with args.
class TestService {
public:
    // The name gets this process's id: a service left stop-pending by an earlier run is still around.
    TestService(const wchar_t* name, const std::wstring& args)
        : m_name(std::wstring(name) + std::to_wstring(GetCurrentProcessId()))
    {
        // Failures are not reported here; a test sees them when Exists or Start answers false.
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        wchar_t exe[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring path = exe;
        // The service program is expected beside the test executable, so the file name is cut off
        // at the last backslash and replaced.
        path = path.substr(0, path.rfind(L'\\')) + L"\\TarvoTestService.exe";
        std::wstring line = L"\"" + path + L"\" " + args;
        // Started on demand, so it stays stopped until Start is called. The same text serves as
        // service name and display name.
        SC_HANDLE service = CreateServiceW(manager, Name(), Name(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                           SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, line.c_str(), nullptr,
                                           nullptr, nullptr, nullptr, nullptr);
        // DeleteService only marks a service; it disappears once it is stopped and its last handle
        // is closed. A handle kept open here would make Exists stay true after the removal.
        if (service)
            CloseServiceHandle(service);
        CloseServiceHandle(manager);
    }

    // StartServiceW returns before the service is up, so the state is polled up to 100 times with
    // pauses of 100 ms, about ten seconds. False if it cannot be opened or started, or is not
    // running by then.
    bool Start()
    {
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = OpenServiceW(manager, Name(), SERVICE_START | SERVICE_QUERY_STATUS);
        bool running = false;
        if (service && StartServiceW(service, 0, nullptr)) {
            SERVICE_STATUS status = {};
            for (int i = 0; i < 100 && !running; ++i) {
                QueryServiceStatus(service, &status);
                running = status.dwCurrentState == SERVICE_RUNNING;
                Sleep(100);
            }
        }
        if (service)
            CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return running;
    }

    bool Exists() const
    {
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = OpenServiceW(manager, Name(), SERVICE_QUERY_STATUS);
        if (service)
            CloseServiceHandle(service);
        CloseServiceHandle(manager);
        // The handle is already closed; only whether it was null still counts.
        return service != nullptr;
    }

    const wchar_t* Name() const { return m_name.c_str(); }
    // Copies character by character without conversion, which is right only for ASCII names like
    // the ones used here.
    std::string NarrowName() const { return std::string(m_name.begin(), m_name.end()); }

private:
    std::wstring m_name;
};

TEST(ServiceRemovalTest, MissingServiceIsReportedAndGivesZero)
{
    LogMark mark;
    EXPECT_EQ(0u, RemoveService(L"TarvoNoSuchService"));
    // 0x424 is 1060, ERROR_SERVICE_DOES_NOT_EXIST.
    EXPECT_NE(std::string::npos, mark.NewText().find("OpenService failed w/err 0x00000424\n"));
}

TEST(ServiceRemovalTest, StoppedServiceIsDeletedWithoutStopLines)
{
    TestService service(L"TarvoStoppedService", L"");
    ASSERT_TRUE(service.Exists());
    LogMark mark;
    EXPECT_EQ(0u, RemoveService(service.Name()));
    std::string logged = mark.NewText();
    EXPECT_NE(std::string::npos, logged.find(service.NarrowName() + " is removed.\n"));
    // It was never started, so no attempt to stop it may be logged.
    EXPECT_EQ(std::string::npos, logged.find("Stopping"));
    EXPECT_FALSE(service.Exists());
}

TEST(ServiceRemovalTest, RunningServiceIsStoppedThenDeleted)
{
    TestService service(L"TarvoRunningService", L"");
    ASSERT_TRUE(service.Start());
    LogMark mark;
    EXPECT_EQ(0u, RemoveService(service.Name()));
    std::string logged = mark.NewText();
    // The positions of the three lines are compared below to prove that stopping came before
    // deletion.
    size_t stopping = logged.find("Stopping " + service.NarrowName() + ".\n");
    size_t stopped = logged.find(service.NarrowName() + " is stopped.\n");
    size_t removed = logged.find(service.NarrowName() + " is removed.\n");
    ASSERT_NE(std::string::npos, stopping) << logged;
    ASSERT_NE(std::string::npos, stopped) << logged;
    ASSERT_NE(std::string::npos, removed) << logged;
    EXPECT_LT(stopping, stopped);
    EXPECT_LT(stopped, removed);
    EXPECT_FALSE(service.Exists());
}

TEST(ServiceRemovalTest, ServiceStuckStoppingIsDeletedAfterThirtyOneSeconds)
{
    // The argument makes the test service hang while it is being stopped.
    TestService service(L"TarvoHangingService", L"hang");
    ASSERT_TRUE(service.Start());
    LogMark mark;
    DWORD start = GetTickCount();
    EXPECT_EQ(0u, RemoveService(service.Name()));
    // Unsigned subtraction stays right even if the tick count wraps in between: from 0xFFFFFFF0 to
    // 0x10 gives 32.
    DWORD elapsed = GetTickCount() - start;
    // The lower bound shows that the full wait took place, the upper one that it ended.
    EXPECT_GE(elapsed, 30000u);
    EXPECT_LT(elapsed, 40000u);
    std::string logged = mark.NewText();
    size_t failed = logged.find(service.NarrowName() + " failed to stop.\n");
    ASSERT_NE(std::string::npos, failed) << logged;
    // Deletion must follow the failed stop. Exists is not checked, as a service that has not
    // stopped remains registered.
    EXPECT_LT(failed, logged.find(service.NarrowName() + " is removed.\n"));
}

} // namespace
