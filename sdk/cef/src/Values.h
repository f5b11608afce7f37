#pragma once
// Text form of a value list for the recorded events: [0,null,"a",[true],1.5]; and about what a
// process message holds in memory, its nested values included.
#include <string>
#include "cef_values.h"

std::string DescribeList(CefRefPtr<CefListValue> list);
size_t MessageBytes(CefRefPtr<CefProcessMessage> message);
