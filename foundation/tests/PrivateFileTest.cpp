/*
 * Checks that CreatePrivateFile restricts a new file's access list and refuses a name that is
 * already taken. PrivateAccessProblem does the judging: it returns an empty string for a suitable
 * list and a description otherwise. A plainly created file serves as the counterexample.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "PrivateAccess.h"
#include "PrivateFile.h"
#include "TestFiles.h"
#include "TextConvert.h"

namespace {

std::wstring Wide(const std::string& path)
{
    return AnsiToWideString(path);
}

TEST(PrivateFile, OnlyTheUserSystemAndAdministratorsAreLetIn)
{
    const std::string folder = FreshFolder("private-file");
    const std::string path = folder + "\\secret.bin";
    HANDLE file = CreatePrivateFile(Wide(path), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
    CloseHandle(file);

    EXPECT_EQ("", PrivateAccessProblem(Wide(path)));
    EXPECT_EQ("abc", ReadWholeFile(path));
}

// The check tells a file with its folder's access list apart, so the case above means something.
TEST(PrivateFile, AFileCreatedPlainlyHasTheFoldersAccessList)
{
    const std::string folder = FreshFolder("plain-file");
    const std::string path = folder + "\\plain.bin";
    // The null security attributes give the file the access list it inherits from its folder.
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    EXPECT_NE("", PrivateAccessProblem(Wide(path)));
}

TEST(PrivateFile, AnExistingNameIsNotOpenedWhenANewFileIsAsked)
{
    const std::string folder = FreshFolder("private-exists");
    const std::string path = folder + "\\taken.bin";
    WriteWholeFile(path, "planted");
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreatePrivateFile(Wide(path), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
    // The caller learns the reason from GetLastError, so CreatePrivateFile must not overwrite it
    // on its way out.
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());
    // The refused call must also leave the existing content alone.
    EXPECT_EQ("planted", ReadWholeFile(path));
}

} // namespace
