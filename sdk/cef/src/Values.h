#pragma once
// Text form of a value list for the recorded events: [0,null,"a",[true],1.5].
#include <string>
#include "cef_values.h"

std::string DescribeList(CefRefPtr<CefListValue> list);
