// Run by settings_store_test.py from installation folders whose settings.ini holds the test
// key (SettingsStoreTest) or no key (SettingsStoreWithoutKeyTest).
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>

#include "Crypto.h"
#include "LogWriter.h"
#include "Registry.h"
#include "SavedRegistryValues.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "TextConvert.h"

namespace {

const std::string kTestKey = "TestKey_16bytes!";
const std::string kPassword = "S3cret密码#1";

std::string ReadLog()
{
    std::ifstream file(CLogWriter::Instance().CurrentPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct RawText {
    bool present = false;
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    std::string text; // ANSI
};

RawText QueryStored(const std::wstring& name)
{
    RawText raw;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsStoreKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return raw;
    wchar_t data[4096] = {};
    raw.bytes = sizeof(data) - sizeof(wchar_t);
    raw.present = RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, reinterpret_cast<BYTE*>(data),
                                   &raw.bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    WideToAnsi(data, raw.text);
    return raw;
}

void StoreRaw(const std::wstring& name, const std::string& ansiText)
{
    ASSERT_TRUE(WriteRegString(AnsiToWideString(ansiText), kSettingsStoreKey, HKEY_LOCAL_MACHINE, name));
}

void DeleteStored(const std::wstring& name)
{
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSettingsStoreKey, name.c_str());
}

// Every test checks that what it made the store log holds no secret, and leaves the values it
// wrote as it found them: the launcher and the sign-in dialog read some of them.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { m_logStart = ReadLog().size(); }
    void TearDown() override
    {
        const std::string logged = NewLog();
        EXPECT_EQ(std::string::npos, logged.find(kPassword)) << logged;
        EXPECT_EQ(std::string::npos, logged.find(kTestKey)) << logged;
    }
    std::string NewLog() const { return ReadLog().substr(m_logStart); }

private:
    size_t m_logStart = 0;
    CSavedRegistryValues m_saved{kSettingsStoreKey,
                                 {L"RemberPsd", L"usrenameMgr", L"ServerGuid", L"RemberAutoLogin",
                                  L"PassWordMgr", L"TestLongSetting", L"TestNeverStored",
                                  L"TestForeign", L"TestWithNull", L"TestNoKey"}};
};

class SettingsStoreTest : public StoreTest {};
class SettingsStoreWithoutKeyTest : public StoreTest {};

} // namespace

TEST_F(SettingsStoreTest, ValuesAreStoredEncryptedUnderTheSharedKeyAndReadBack)
{
    ASSERT_EQ(kTestKey, GetSharedKey());
    struct Case {
        std::wstring name;
        std::string value;
    } cases[] = {
        {L"RemberPsd", "1"},
        {L"usrenameMgr", "中文账号13800000000"},
        {L"ServerGuid", "5A1F2C3D-4B5E-46F7-8091-A2B3C4D5E6F7"},
        {L"TestLongSetting", std::string(200, 'v')},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteSetting(c.name, c.value));
        RawText raw = QueryStored(c.name);
        ASSERT_TRUE(raw.present);
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), raw.type);
        EXPECT_EQ(AesEncrypt(c.value, kTestKey), raw.text);
        EXPECT_EQ(raw.text.size() * sizeof(wchar_t), raw.bytes) << "no terminating null";

        std::string out = "left over";
        EXPECT_TRUE(ReadSetting(out, c.name, false));
        EXPECT_EQ(c.value, out);
    }
    EXPECT_EQ(24u, QueryStored(L"RemberPsd").text.size());
    EXPECT_NE(std::string::npos, QueryStored(L"TestLongSetting").text.find('\n'));
}

TEST_F(SettingsStoreTest, EmptyValueIsStoredEmptyAndReadsAsFailure)
{
    for (const wchar_t* name : {L"RemberAutoLogin", L"PassWordMgr"}) {
        ASSERT_TRUE(WriteSetting(name, ""));
        RawText raw = QueryStored(name);
        EXPECT_TRUE(raw.present);
        EXPECT_EQ(0u, raw.bytes);
        std::string out = "left over";
        EXPECT_FALSE(ReadSetting(out, name, false));
        EXPECT_EQ("", out);
    }
    EXPECT_NE(std::string::npos, NewLog().find("读注册表数据解密失败 key:RemberAutoLogin code:"));
}

TEST_F(SettingsStoreTest, MissingOrForeignValuesReadAsFailureWithTheirLogLines)
{
    DeleteStored(L"TestNeverStored");
    std::string out = "left over";
    EXPECT_FALSE(ReadSetting(out, L"TestNeverStored", false));
    EXPECT_EQ("", out);
    EXPECT_NE(std::string::npos, NewLog().find("读注册表失败 key:TestNeverStored code:2\n"));

    const std::string foreign[] = {"not cipher text", AesEncrypt("under another key", "AnotherKey_16byt"), "QUJD"};
    for (const std::string& stored : foreign) {
        StoreRaw(L"TestForeign", stored);
        EXPECT_FALSE(ReadSetting(out, L"TestForeign", false)) << stored;
        EXPECT_EQ("", out);
    }
    EXPECT_NE(std::string::npos, NewLog().find("读注册表数据解密失败 key:TestForeign code:"));
}

TEST_F(SettingsStoreTest, StoredTextWithTerminatingNullReadsTheSame)
{
    const std::wstring cipher = AnsiToWideString(AesEncrypt("1", kTestKey));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsStoreKey, 0, KEY_SET_VALUE, &key));
    RegSetValueExW(key, L"TestWithNull", 0, REG_SZ, reinterpret_cast<const BYTE*>(cipher.c_str()),
                   static_cast<DWORD>((cipher.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    std::string out;
    EXPECT_TRUE(ReadSetting(out, L"TestWithNull", false));
    EXPECT_EQ("1", out);
}

TEST_F(SettingsStoreTest, PasswordIsProtectedForTheWindowsUser)
{
    ASSERT_TRUE(WriteSetting(L"PassWordMgr", kPassword));
    RawText raw = QueryStored(L"PassWordMgr");
    EXPECT_EQ(0u, raw.text.find("dpapi:"));
    EXPECT_EQ(std::string::npos, raw.text.find('\n'));
    EXPECT_EQ("", AesDecrypt(raw.text, kTestKey));

    std::string out;
    EXPECT_TRUE(ReadSetting(out, L"PassWordMgr", false));
    EXPECT_EQ(kPassword, out);
}

TEST_F(SettingsStoreTest, OlderPasswordFormIsReadAndProtectedAtTheNextSave)
{
    StoreRaw(L"PassWordMgr", AesEncrypt(kPassword, kTestKey));
    std::string out;
    ASSERT_TRUE(ReadSetting(out, L"PassWordMgr", false));
    EXPECT_EQ(kPassword, out);

    ASSERT_TRUE(WriteSetting(L"PassWordMgr", out));
    EXPECT_EQ(0u, QueryStored(L"PassWordMgr").text.find("dpapi:"));
    EXPECT_TRUE(ReadSetting(out, L"PassWordMgr", false));
    EXPECT_EQ(kPassword, out);
}

TEST_F(SettingsStoreTest, DamagedProtectedPasswordReadsAsMissing)
{
    ASSERT_TRUE(WriteSetting(L"PassWordMgr", kPassword));
    const std::string stored = QueryStored(L"PassWordMgr").text;
    const std::string truncated = stored.substr(0, stored.size() / 2);
    for (const std::string& damaged : {truncated, std::string("dpapi:"), std::string("dpapi:not base64 at all")}) {
        StoreRaw(L"PassWordMgr", damaged);
        std::string out = "left over";
        EXPECT_FALSE(ReadSetting(out, L"PassWordMgr", false)) << damaged;
        EXPECT_EQ("", out);
    }
}

TEST_F(SettingsStoreWithoutKeyTest, EncryptedValuesFailCleanlyAndThePasswordStillWorks)
{
    ASSERT_EQ("", GetSharedKey());
    DeleteStored(L"TestNoKey");
    EXPECT_FALSE(WriteSetting(L"TestNoKey", "value"));
    EXPECT_FALSE(QueryStored(L"TestNoKey").present);
    EXPECT_NE(std::string::npos, NewLog().find("写注册表时数据加密失败 key:TestNoKey"));
    EXPECT_NE(std::string::npos, NewLog().find("SharedKey"));

    StoreRaw(L"TestNoKey", AesEncrypt("value", kTestKey));
    std::string out = "left over";
    EXPECT_FALSE(ReadSetting(out, L"TestNoKey", false));
    EXPECT_EQ("", out);

    ASSERT_TRUE(WriteSetting(L"PassWordMgr", kPassword));
    EXPECT_TRUE(ReadSetting(out, L"PassWordMgr", false));
    EXPECT_EQ(kPassword, out);
}
