#pragma once
// The addresses of the service's pages in the main window's browser. The web token goes in as it
// is; the texts are as long as they need to be.
#include <string>

std::string DashboardAddress(const std::string& base, const std::string& webToken);
std::string PendingListAddress(const std::string& base, const std::string& webToken);
// Without a server code the address has no "&server_code=" part.
std::string SingleBarAddress(const std::string& base, const std::string& webToken, const std::string& gid,
                             const std::string& serverCode);
