#include "ShellLinkFields.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

LinkFields LoadLink(const std::wstring& file)
{
    LinkFields fields;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return fields;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
            wchar_t text[MAX_PATH] = {};
            link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
            fields.path = text;
            link->GetArguments(text, MAX_PATH);
            fields.arguments = text;
            link->GetDescription(text, MAX_PATH);
            fields.description = text;
            link->GetIconLocation(text, MAX_PATH, &fields.iconIndex);
            fields.icon = text;
            link->GetWorkingDirectory(text, MAX_PATH);
            fields.workingDir = text;
            link->GetShowCmd(&fields.showCmd);
        }
        persist->Release();
    }
    link->Release();
    return fields;
}
