#include "PageAddresses.h"

#include "TextConvert.h"

namespace {

std::string TokenAddress(const std::string& base, const std::string& webToken)
{
    return base + "/?web_token=" + webToken;
}

}  // namespace

std::string DashboardAddress(const std::string& base, const std::string& webToken)
{
    return TokenAddress(base, webToken) + "#/Dashboard";
}

std::string PendingListAddress(const std::string& base, const std::string& webToken)
{
    return TokenAddress(base, webToken) + "#/PendingList";
}

std::string SingleBarAddress(const std::string& base, const std::string& webToken, const std::string& gid,
                             const std::string& serverCode)
{
    // Gid and server code may come from a page: encoded, they cannot add a member or change the route.
    std::string address = TokenAddress(base, webToken) + "&gid=" + UrlEncodeUtf8(gid);
    if (!serverCode.empty()) {
        address += "&server_code=" + UrlEncodeUtf8(serverCode);
    }
    return address + "#/SingleBar";
}
