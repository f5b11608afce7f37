#pragma once
// What the netbar list and its rows ask of the window that shows them (the main window).
#include <windows.h>

#include <string>
#include <vector>

#include "NetbarInfo.h"

class INetbarListOwner {
public:
    virtual HWND GetOwnerWindow() const = 0;
    // The monitoring entry's row was clicked.
    virtual void OpenPendingListPage() = 0;
    // A netbar's row was clicked: its single page (narrow gid; no server code from a row).
    virtual void OpenSingleBarPage(const std::string& serverCode, const std::string& gid) = 0;
    // The groups "allList" shows, the function group first. The list builds a group's rows from
    // them whenever the group unfolds, so a renamed netbar keeps its new name.
    virtual const std::vector<NetbarGroupInfo>& GetGroups() const = 0;

protected:
    ~INetbarListOwner() = default;
};
