#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <string>

#include "RememberedSignIn.h"
#include "SettingsWriter.h"

namespace {

// A store whose writes to the named values fail, leaving them as they were; with a count of writes
// taken, every write after those fails too (the store became unwritable part-way).
class CFailingStore : public ISettingsWriter {
public:
    CFailingStore(std::map<std::wstring, std::string> values, std::set<std::wstring> failing,
                  int writesTaken = INT_MAX)
        : values(std::move(values)), m_failing(std::move(failing)), m_writesLeft(writesTaken)
    {
    }
    bool Write(const std::wstring& name, const std::string& value) override
    {
        if (m_failing.count(name) || m_failing.count(L"*") || m_writesLeft == 0)
            return false;
        --m_writesLeft;
        values[name] = value;
        return true;
    }

    std::map<std::wstring, std::string> values;

private:
    std::set<std::wstring> m_failing;
    int m_writesLeft;
};

const std::map<std::wstring, std::string> kRememberedWithAutoLogin = {{L"usrenameMgr", "13800000001"},
                                                                      {L"PassWordMgr", "OldPass01"},
                                                                      {L"RemberPsd", "1"},
                                                                      {L"RemberAutoLogin", "1"}};

struct RememberCase {
    const char* label;
    bool rememberPassword;
    std::set<std::wstring> failing; // L"*": every write
    // Afterwards: usrenameMgr, PassWordMgr, RemberPsd, RemberAutoLogin.
    const char* account;
    const char* password;
    const char* rememberMark;
    const char* autoLogin;
};

// The previous operator's sign-in was remembered with auto-login; now another account signs in
// with both boxes set (or neither).
TEST(RememberedSignIn, AFailedWriteNeverLeavesThePreviousPasswordMarkedForTheNewAccount)
{
    const RememberCase cases[] = {
        {"every write stored", true, {}, "13800000002", "NewPass02", "1", "1"},
        {"not asked to remember", false, {}, "13800000002", "", "0", "0"},
        {"protected password not stored", true, {L"PassWordMgr"}, "13800000002", "OldPass01", "0", "0"},
        {"mark not stored", true, {L"RemberPsd"}, "13800000001", "", "1", "1"},
        {"mark not cleared", false, {L"RemberPsd"}, "13800000001", "", "1", "1"},
        {"nothing writable", true, {L"*"}, "13800000001", "OldPass01", "1", "1"},
    };
    for (const RememberCase& c : cases) {
        CFailingStore store(kRememberedWithAutoLogin, c.failing);
        RememberSignIn(store, "13800000002", "NewPass02", c.rememberPassword, c.rememberPassword);
        EXPECT_EQ(c.account, store.values[L"usrenameMgr"]) << c.label;
        EXPECT_EQ(c.password, store.values[L"PassWordMgr"]) << c.label;
        EXPECT_EQ(c.rememberMark, store.values[L"RemberPsd"]) << c.label;
        EXPECT_EQ(c.autoLogin, store.values[L"RemberAutoLogin"]) << c.label;
    }
}

// The operator clears the remember-password box, and the store stops taking writes part-way. The
// next start offers the password only while it is marked remembered, so the mark goes first.
TEST(RememberedSignIn, ForgettingCutShortUnmarksThePasswordBeforeAnythingElse)
{
    struct ForgetCase {
        int writesTaken;
        // Afterwards: PassWordMgr, RemberPsd, RemberAutoLogin.
        const char* password;
        const char* rememberMark;
        const char* autoLogin;
    };
    const ForgetCase cases[] = {
        {0, "OldPass01", "1", "1"},
        {1, "OldPass01", "0", "1"},
        {2, "", "0", "1"},
        {3, "", "0", "0"},
    };
    for (const ForgetCase& c : cases) {
        CFailingStore store(kRememberedWithAutoLogin, {}, c.writesTaken);
        ForgetRememberedPassword(store);
        EXPECT_EQ(c.password, store.values[L"PassWordMgr"]) << c.writesTaken;
        EXPECT_EQ(c.rememberMark, store.values[L"RemberPsd"]) << c.writesTaken;
        EXPECT_EQ(c.autoLogin, store.values[L"RemberAutoLogin"]) << c.writesTaken;
        EXPECT_EQ("13800000001", store.values[L"usrenameMgr"]) << c.writesTaken;
    }
}

} // namespace
