#pragma once
// The main window's rules over its groups: which netbars a search shows and how the abnormal
// list marks them.
#include <string>
#include <vector>

#include "NetbarInfo.h"

// Netbars of the real groups (the function group never) whose gid, or else name, contains text
// (case-sensitive), in group and list order, each gid once; they point into groups.
std::vector<const NetbarInfo*> FindSearchMatches(const std::vector<NetbarGroupInfo>& groups, const std::wstring& text);

// For each abnormal gid and each group with online netbars: the group's first online netbar with
// that gid is marked not ok and swapped with the netbar at the group's last online place (count - 1).
// That place stays fixed, so a second mark in one group swaps with the same place again.
void MarkAbnormalNetbars(std::vector<NetbarGroupInfo>& groups, const std::vector<std::string>& abnormalGids);
