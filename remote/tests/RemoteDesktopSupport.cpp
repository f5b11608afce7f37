#include "RemoteDesktopSupport.h"

#include "Crypto.h"
#include "Settings.h"

std::string SealedForPage(const std::string& json)
{
    std::string sealed = AesEncrypt(json, GetSharedKey());
    ToUrlSafeBase64(sealed);
    return sealed;
}

bool ReadSealedTarget(const std::string& json, RemoteDesktopTarget& target)
{
    rapidjson::Document param(rapidjson::kObjectType);
    const std::string sealed = SealedForPage(json);
    param.AddMember("remote", rapidjson::Value(sealed.c_str(), param.GetAllocator()), param.GetAllocator());
    return ReadRemoteDesktopTarget(param, target);
}
