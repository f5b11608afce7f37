#pragma once
// The answers page commands send back, written with a JSON writer: a quote, a backslash or a
// control character in a value stays inside its string, and nothing is cut. Texts are ANSI in and
// out; the member order is the one the dashboards read.
#include <string>

// {"fn":"callRemoteSuccess","pars":{"status":..,"message":..,"data":{"gid":..,
//  "logoData":{"gid":..,"netBarName":..,"info":"<info> <suffix>"}}}}
std::string RemoteAnswer(bool launched, const std::string& gid, const std::string& netbarName,
                         const std::string& info, const std::string& suffix);
// {"pars":{"sys":..,"mac":..,"ver":..,"pcname":..},"taskId":..}
std::string SysInfoAnswer(const std::string& sys, const std::string& mac, const std::string& version,
                          const std::string& pcname, const std::string& taskId);
// {"pars":{"status":"fail","message":"操作失败"},"taskId":..}: a call the console could not take.
std::string FailedAnswer(const std::string& taskId);
