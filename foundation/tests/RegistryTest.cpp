/*
 * Checks the registry helpers against the plain Win32 calls: what the helpers write is read back
 * with QueryRaw, and what they must be able to read is stored with SetRaw. That way an error
 * shared by a helper's reader and writer cannot hide. The tests use one key, mostly under
 * HKEY_LOCAL_MACHINE, so they need the right to write there. Values stay in that key after a test,
 * so each test writes the ones it expects to find.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Registry.h"

namespace {

const std::wstring kTestKey = L"Software\\TarvoTests\\Registry";

// The defaults describe a value that was not found.
struct RawValue {
    LONG status = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Asks twice: the first query has no buffer and gives type and size, the second fetches the bytes.
// status keeps the result of the last call made, and data stays empty if the key cannot be opened.
// view adds a KEY_WOW64 flag; 0 means the view of this process.
RawValue QueryRaw(HKEY root, const std::wstring& subKey, const std::wstring& name, REGSAM view = 0)
{
    RawValue raw;
    HKEY key = nullptr;
    raw.status = RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE | view, &key);
    if (raw.status != ERROR_SUCCESS)
        return raw;
    DWORD size = 0;
    raw.status = RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, nullptr, &size);
    raw.data.resize(size);
    // An empty value has nothing to fetch, so the first query's status stands.
    if (raw.status == ERROR_SUCCESS && size > 0)
        raw.status = RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, raw.data.data(), &size);
    RegCloseKey(key);
    return raw;
}

// Stores exactly the given bytes and type, which allows shapes the string and DWORD writers do not
// produce.
void SetRaw(const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    ASSERT_TRUE(CreateRegKey(kTestKey, HKEY_LOCAL_MACHINE));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTestKey.c_str(), 0, KEY_SET_VALUE, &key));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size));
    RegCloseKey(key);
}

// Takes every stored byte, so a terminating null would show up as an extra character: 8 bytes give
// 4 characters, 10 bytes give 5.
std::wstring Characters(const RawValue& raw)
{
    return std::wstring(reinterpret_cast<const wchar_t*>(raw.data.data()), raw.data.size() / sizeof(wchar_t));
}

} // namespace

TEST(RegistryTest, IsWow64IsFalseForThe64BitBuild)
{
    EXPECT_FALSE(IsWow64());
}

TEST(RegistryTest, StringsAreStoredWithoutTerminatingNullAndReadBack)
{
    // The long text takes 6000 bytes, to go beyond a small fixed buffer; the empty one must be
    // stored as a value of zero bytes.
    const std::wstring cases[] = {L"1", L"", L"\u4e2d\u6587\u8d26\u53f7", L"C:\\Program Files\\Tarvo\\TesselMgr.exe",
                                  std::wstring(3000, L'x')};
    for (const std::wstring& text : cases) {
        ASSERT_TRUE(WriteRegString(text, kTestKey, HKEY_LOCAL_MACHINE, L"Text"));
        RawValue raw = QueryRaw(HKEY_LOCAL_MACHINE, kTestKey, L"Text");
        ASSERT_EQ(ERROR_SUCCESS, raw.status);
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), raw.type);
        EXPECT_EQ(text.size() * sizeof(wchar_t), raw.data.size()) << "no terminating null";
        EXPECT_EQ(text, Characters(raw));

        // Filled beforehand so that reading the empty text has to clear it.
        std::wstring out = L"left over";
        EXPECT_TRUE(ReadRegString(L"Text", kTestKey, out));
        EXPECT_EQ(text, out);
    }
}

TEST(RegistryTest, ReaderTakesAnyStoredTextWithOrWithoutNull)
{
    // Five characters with the null, so 10 bytes; the cases without it store 8.
    const wchar_t text[] = L"abc\u4e2d";
    // Followed by characters that are not a null, so a value without one really ends there.
    const std::wstring unterminated = std::wstring(text) + L"zzzz";
    struct Case {
        const wchar_t* name;
        DWORD type;
        const wchar_t* data;
        DWORD size;
    } cases[] = {
        {L"WithNull", REG_SZ, text, sizeof(text)},
        {L"WithoutNull", REG_SZ, unterminated.c_str(), sizeof(text) - sizeof(wchar_t)},
        {L"Expandable", REG_EXPAND_SZ, text, sizeof(text)},
        {L"Binary", REG_BINARY, unterminated.c_str(), sizeof(text) - sizeof(wchar_t)},
    };
    for (const Case& c : cases) {
        SetRaw(c.name, c.type, c.data, c.size);
        // Confirms that the value was stored as given, with no null added on the way.
        EXPECT_EQ(c.size, QueryRaw(HKEY_LOCAL_MACHINE, kTestKey, c.name).data.size()) << c.name;
        std::wstring out;
        EXPECT_TRUE(ReadRegString(c.name, kTestKey, out)) << c.name;
        EXPECT_EQ(std::wstring(text), out) << c.name;
    }
}

TEST(RegistryTest, FailuresLeaveOutputAndSetTheRegistryError)
{
    std::wstring text = L"unchanged";
    // Cleared so that an error left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(ReadRegString(L"NoSuchValue", kTestKey, text));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_FALSE(ReadRegString(L"Text", L"Software\\TarvoTests\\NoSuchKey", text));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(L"unchanged", text);

    DWORD number = 7;
    EXPECT_FALSE(ReadRegDword(kTestKey, L"NoSuchValue", &number));
    EXPECT_EQ(7u, number);

    SetLastError(0);
    // 0x1234 is not an open key, so the write must fail and pass on the error of the registry
    // call.
    EXPECT_FALSE(WriteRegString(L"x", L"Software\\TarvoTests", reinterpret_cast<HKEY>(0x1234), L"Text"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_FALSE(WriteRegDword(kTestKey, L"Number", nullptr));
}

TEST(RegistryTest, DwordsRoundTripAndOtherTypesGiveTheirFirstFourBytes)
{
    for (DWORD value : {0u, 1u, 0xFFFFFFFFu}) {
        ASSERT_TRUE(WriteRegDword(kTestKey, L"Number", &value));
        RawValue raw = QueryRaw(HKEY_LOCAL_MACHINE, kTestKey, L"Number");
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), raw.type);
        DWORD out = 12345;
        EXPECT_TRUE(ReadRegDword(kTestKey, L"Number", &out));
        EXPECT_EQ(value, out);
    }

    // The machine is little-endian, so the bytes 1, 2, 3, 4 read as 0x04030201. The type is not
    // checked, only the size has to fit.
    const BYTE bytes[4] = {1, 2, 3, 4};
    SetRaw(L"FourBytes", REG_BINARY, bytes, sizeof(bytes));
    DWORD out = 0;
    EXPECT_TRUE(ReadRegDword(kTestKey, L"FourBytes", &out));
    EXPECT_EQ(0x04030201u, out);

    const wchar_t text[] = L"12345";
    // Six characters with the null make 12 bytes. That does not fit into a DWORD, so the read
    // fails and leaves out at 99.
    SetRaw(L"LongText", REG_SZ, text, sizeof(text));
    out = 99;
    SetLastError(0);
    EXPECT_FALSE(ReadRegDword(kTestKey, L"LongText", &out));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), GetLastError());
    EXPECT_EQ(99u, out);
}

TEST(RegistryTest, ValuesLiveInThe64BitViewAndUnderAnyRoot)
{
    ASSERT_TRUE(WriteRegString(L"view", kTestKey, HKEY_LOCAL_MACHINE, L"View"));
    // Windows keeps separate 64-bit and 32-bit views of HKEY_LOCAL_MACHINE\Software. The value
    // must be found in the first and be absent from the second.
    EXPECT_EQ(ERROR_SUCCESS, QueryRaw(HKEY_LOCAL_MACHINE, kTestKey, L"View", KEY_WOW64_64KEY).status);
    EXPECT_NE(ERROR_SUCCESS, QueryRaw(HKEY_LOCAL_MACHINE, kTestKey, L"View", KEY_WOW64_32KEY).status);

    const std::wstring userKey = L"Software\\TarvoTests\\Registry";
    ASSERT_TRUE(WriteRegString(L"\u8bbf\u95ee\u7801", userKey, HKEY_CURRENT_USER, L"AccessCode"));
    RawValue raw = QueryRaw(HKEY_CURRENT_USER, userKey, L"AccessCode");
    EXPECT_EQ(L"\u8bbf\u95ee\u7801", Characters(raw));
}

TEST(RegistryTest, CreateRegKeyAcceptsAnExistingKey)
{
    const std::wstring key = kTestKey + L"\\Created\\Deep";
    EXPECT_TRUE(CreateRegKey(key, HKEY_LOCAL_MACHINE));
    // The second call meets the key that the first one made and must still succeed.
    EXPECT_TRUE(CreateRegKey(key, HKEY_LOCAL_MACHINE));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, QueryRaw(HKEY_LOCAL_MACHINE, key, L"Anything").status);
}
