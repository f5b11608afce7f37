#include "DesktopShortcut.h"

#include <objbase.h>
#include <shlobj.h>

const wchar_t kShortcutName[] = L"Tarvo控制台";

namespace {

// Releases a COM interface pointer when it goes out of scope.
template <typename T>
class CComRef {
public:
    CComRef() = default;
    ~CComRef()
    {
        if (m_pointer)
            m_pointer->Release();
    }
    CComRef(const CComRef&) = delete;
    CComRef& operator=(const CComRef&) = delete;
    T** Receive() { return &m_pointer; }
    T* operator->() const { return m_pointer; }

private:
    T* m_pointer = nullptr;
};

HRESULT SetTarget(IShellLinkW* link, const std::wstring& target)
{
    if (target.empty()) {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        return link->SetPath(self);
    }
    size_t first = target.find(L'"');
    size_t last = target.rfind(L'"');
    if (first == std::wstring::npos || first == last)
        return link->SetPath(target.c_str());
    HRESULT result = link->SetPath(target.substr(first + 1, last - first - 1).c_str());
    if (FAILED(result))
        return result;
    std::wstring arguments = last + 2 < target.size() ? target.substr(last + 2) : std::wstring();
    return link->SetArguments(arguments.c_str());
}

HRESULT Describe(IShellLinkW* link, const std::wstring& icon, const std::wstring& workingDir)
{
    HRESULT result = S_OK;
    if (!icon.empty())
        result = link->SetIconLocation(icon.c_str(), 0);
    if (SUCCEEDED(result) && !workingDir.empty())
        result = link->SetWorkingDirectory(workingDir.c_str());
    if (SUCCEEDED(result))
        result = link->SetDescription(kShortcutName);
    if (SUCCEEDED(result))
        result = link->SetShowCmd(SW_SHOWNORMAL);
    return result;
}

} // namespace

HRESULT CreateDesktopShortcut(const std::wstring& icon, const std::wstring& target, const std::wstring& folder,
                              const std::wstring& workingDir)
{
    if (folder.empty())
        return ERROR_INVALID_PARAMETER;
    CComRef<IShellLinkW> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(link.Receive()));
    if (SUCCEEDED(result))
        result = SetTarget(link.operator->(), target);
    if (SUCCEEDED(result))
        result = Describe(link.operator->(), icon, workingDir);
    CComRef<IPersistFile> file;
    if (SUCCEEDED(result))
        result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive()));
    if (SUCCEEDED(result))
        result = file->Save((folder + L"\\" + kShortcutName + L".lnk").c_str(), TRUE);
    return result;
}
