/*
 * Splits a Windows command line into program, switches and plain arguments, lets callers query or
 * extend them, and joins them into text again. The parts live in one object whose lock is taken by
 * the methods that touch them, while the private helpers expect it to be held already. Switches
 * stay in a list with their duplicates, and lookups search it from the end. Two process-wide
 * command lines, the global one and the renderer's, sit behind a separate lock and are handed out
 * as shared references, so a change made through one holder shows for the others.
 */
#include "CommandLine.h"
#include <windows.h>
#include <shellapi.h>
#include <mutex>
#include <vector>
#include "Text.h"
#include "cef_testing.h"

namespace {

struct Switch {
    std::wstring name;  // without leading dashes
    std::wstring value;
    // Tells "--name=" (present, empty value) from "--name"; both have an empty value string.
    bool hasValue = false;
};

// Removes at most two dashes: "-name" and "--name" both give "name", while "---name" gives
// "-name". Stored names and looked-up names both pass through here, so callers may write either
// form.
std::wstring StripDashes(const std::wstring& text)
{
    size_t start = 0;
    while (start < text.size() && start < 2 && text[start] == L'-')
        ++start;
    return text.substr(start);
}

// Only a space or tab brings quotes; other text, an empty one included, is returned unchanged.
std::wstring QuoteIfNeeded(const std::wstring& text)
{
    return text.find_first_of(L" \t") == std::wstring::npos ? text : L"\"" + text + L"\"";
}

class CommandLineImpl : public CefCommandLine {
public:
    bool IsValid() override { return true; }
    CefRefPtr<CefCommandLine> Copy() override
    {
        // Only the source needs locking, as no other thread can see the new object yet. The copy
        // is independent: later switches on one do not appear on the other.
        CefRefPtr<CommandLineImpl> copy = new CommandLineImpl();
        std::lock_guard<std::mutex> guard(m_lock);
        copy->m_program = m_program;
        copy->m_switches = m_switches;
        copy->m_arguments = m_arguments;
        return copy.get();
    }
    void InitFromString(const CefString& commandLine) override
    {
        int count = 0;
        // Windows' own splitting rules apply, so quotes are already resolved in the words. The
        // result is one block that must be released with LocalFree, and it is null on failure,
        // which leaves this object empty.
        LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &count);
        std::lock_guard<std::mutex> guard(m_lock);
        m_program.clear();
        m_switches.clear();
        m_arguments.clear();
        for (int i = 0; argv && i < count; ++i) {
            std::wstring word = argv[i];
            if (i == 0)
                m_program = word;
            else if (word.size() > 1 && word[0] == L'-')
                AddSwitch(word);
            else
                m_arguments.push_back(word);
        }
        LocalFree(argv);
    }
    // Switches come before arguments whatever their order in the parsed text: "app file --x=1" is
    // returned as "app --x=1 file". A value is quoted after the equals sign, as in --x="a b".
    CefString GetCommandLineString() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::wstring text = QuoteIfNeeded(m_program);
        for (const Switch& entry : m_switches) {
            text += L" --" + entry.name;
            if (entry.hasValue)
                text += L"=" + QuoteIfNeeded(entry.value);
        }
        for (const std::wstring& argument : m_arguments)
            text += L" " + QuoteIfNeeded(argument);
        return text;
    }
    CefString GetProgram() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_program;
    }
    bool HasSwitches() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return !m_switches.empty();
    }
    bool HasSwitch(const CefString& name) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return Find(StripDashes(name.ToWString())) != nullptr;
    }
    CefString GetSwitchValue(const CefString& name) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const Switch* entry = Find(StripDashes(name.ToWString()));
        // An absent switch and one without a value both give an empty string; HasSwitch tells them
        // apart. The value is copied out while the lock is held, since the found entry lies inside
        // the list.
        return entry ? entry->value : std::wstring();
    }
    // Adds an entry even if the name exists. The name is not split at an equals sign, unlike a
    // word parsed from text.
    void AppendSwitch(const CefString& name) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Switch entry;
        entry.name = StripDashes(name.ToWString());
        m_switches.push_back(entry);
    }
    void AppendSwitchWithValue(const CefString& name, const CefString& value) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Switch entry;
        entry.name = StripDashes(name.ToWString());
        entry.value = value.ToWString();
        entry.hasValue = true;
        m_switches.push_back(entry);
    }
    bool HasArguments() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return !m_arguments.empty();
    }
    void GetArguments(std::vector<CefString>& arguments) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        arguments.assign(m_arguments.begin(), m_arguments.end());
    }
    void AppendArgument(const CefString& argument) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_arguments.push_back(argument.ToWString());
    }

    // Gives each stored switch as UTF-8 "name" or "name=value", in list order and with overridden
    // duplicates included.
    std::vector<std::string> DescribeSwitches()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> out;
        for (const Switch& entry : m_switches)
            out.push_back(Utf16ToUtf8(entry.name) + (entry.hasValue ? "=" + Utf16ToUtf8(entry.value) : ""));
        return out;
    }

private:
    // Call with m_lock held; the mutex is not recursive, so locking again here would deadlock. The
    // first equals sign divides the word: "--a=b=c" gives the name "a" and the value "b=c".
    void AddSwitch(const std::wstring& word)
    {
        Switch entry;
        std::wstring body = StripDashes(word);
        size_t equals = body.find(L'=');
        entry.name = body.substr(0, equals);
        if (equals != std::wstring::npos) {
            entry.value = body.substr(equals + 1);
            entry.hasValue = true;
        }
        m_switches.push_back(entry);
    }

    // The last occurrence of a switch counts, as appending again overrides.
    const Switch* Find(const std::wstring& name) const
    {
        for (auto it = m_switches.rbegin(); it != m_switches.rend(); ++it) {
            if (it->name == name)
                return &*it;
        }
        return nullptr;
    }

    std::mutex m_lock;
    std::wstring m_program;
    std::vector<Switch> m_switches;
    std::vector<std::wstring> m_arguments;
    IMPLEMENT_REFCOUNTING(CommandLineImpl);
};

std::mutex g_lock;
CefRefPtr<CefCommandLine> g_global;
CefRefPtr<CefCommandLine> g_renderer;
}

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine()
{
    return new CommandLineImpl();
}

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine()
{
    // Null until SetGlobalCommandLine has stored one.
    std::lock_guard<std::mutex> guard(g_lock);
    return g_global;
}

CefRefPtr<CefCommandLine> ProcessCommandLine()
{
    CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
    commandLine->InitFromString(GetCommandLineW());
    return commandLine;
}

void SetGlobalCommandLine(CefRefPtr<CefCommandLine> commandLine)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_global = commandLine;
}

void SetRendererCommandLine(CefRefPtr<CefCommandLine> commandLine)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_renderer = commandLine;
}

CefRefPtr<CefCommandLine> CefTestRendererCommandLine()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_renderer;
}

std::vector<std::string> CefTestSwitches(CefRefPtr<CefCommandLine> commandLine)
{
    if (!commandLine)
        return {};
    // The cast requires an object made by CreateCommandLine; another implementation of the
    // interface must not be passed.
    return static_cast<CommandLineImpl*>(commandLine.get())->DescribeSwitches();
}
