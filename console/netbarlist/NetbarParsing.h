#pragma once
// Reading the web service's group list and abnormal-netbar list (decrypted JSON, UTF-8) into
// records. Bad input yields what could be read; nothing here throws or recurses on nesting.
#include <string>
#include <vector>

#include "NetbarInfo.h"

// Larger answers are refused whole (about 100 times the biggest account seen).
constexpr size_t kMaxNetbarAnswerBytes = 32 * 1024 * 1024;

// The groups of "data"."default_group" (netbars need "netbar_name", an int "gid" and a boolean
// "online_status"; online ones first) followed by those of "data"."mine_group" (netbars without
// "online_status", all offline, in answer order). Elements lacking a member are skipped; a
// "default_group" group whose "netbar_list" is no array ends the reading of "default_group".
std::vector<NetbarGroupInfo> ParseGroupList(const std::string& json);

// The non-empty string "gid" members of the objects in "data", in order; empty when the text is
// not of the form {"data":[{"gid":"..."}, ...]}.
std::vector<std::string> ParseAbnormalGids(const std::string& json);
