#pragma once
// The console's one client of the web service: one operation per service path, each a
// synchronous round trip on the calling thread.
#include <windows.h>

#include <string>

// Results of the operations that return a status; any other service status passes through.
enum WebApiStatus {
    WebApiOk = 200,
    WebApiNoAnswer = -1,
    WebApiTokenInvalid = 403,
    WebApiNeedCode = 405,
    WebApiNeedScanLogin = 408,
    WebApiRefused = 400,
};

class CWebApiClient {
public:
    std::string GetWebToken() const { return m_webToken; }
    // Stored by the main window once it exists; the operations do not use it.
    void SetMainWindow(HWND window) { m_mainWindow = window; }
    HWND GetMainWindow() const { return m_mainWindow; }

    // Data operations.
    bool GetLogNum(int& num);
    bool GetEventNum(int& all, int& red);
    // 200 valid, 403 rejected, -1 no integer status, 0 no answer or no JSON object.
    int CheckWebToken();
    bool ShowAllGroup(std::string& answer);
    bool GetEventNetbar(std::string& answer);
    bool SetUseLog(const std::string& gidList);
    bool GetUseLog(std::string& gidList);
    bool GetUpdateInfo(std::string& download, std::string& fileMd5, std::string& version, std::string& msg,
                       int& force);
    bool Logout();

    // Remote codes. The codes never reach the log.
    // The error text for the user, empty on success.
    std::string GetServerRemote(const std::string& gid, const std::string& serverCode, std::string& id,
                                std::string& password, std::string& relayHost);
    // Success is id and password both non-empty.
    void GetClientRemote(const std::string& gid, const std::string& mac, std::string& id, std::string& password);
    // remoteCode is "<id>#<password>"; the caller passes the main window's copy of the token.
    static bool GetRemoteCode(const std::string& gid, const std::string& clientIp, const std::string& webToken,
                              std::string& remoteCode);

    // Sign-in. errorText is always overwritten; a 200 result means the web token is stored.
    int CheckScanToken(const std::string& ucToken, std::string& errorText);
    bool SendConfirmLoginCode(const std::string& phone, std::string& errorText);
    int SingleLogin(const std::string& phone, const std::string& password, std::string& errorText);
    int ConfirmLogin(const std::string& phone, const std::string& password, const std::string& verifyCode,
                     std::string& errorText);

private:
    // The request of the operations that send nothing but the stored token.
    std::string TokenRequest() const;

    HWND m_mainWindow = nullptr;
    // Written only by the sign-in operations, which finish before any reader exists.
    std::string m_webToken;
};

// What a sign-in (password, code or QR) and a code request show when no answer came.
extern const char kSignInNetworkError[];
extern const char kCodeRequestNetworkError[];

// The process's one client, built on first use.
CWebApiClient& GetWebApiClient();
