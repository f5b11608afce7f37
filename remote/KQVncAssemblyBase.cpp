#include "KQVncAssemblyBase.h"

const rapidjson::Value* RequestParam(const rapidjson::Document& request)
{
    if (!request.IsObject())
        return nullptr;
    auto param = request.FindMember("param");
    if (param == request.MemberEnd() || !param->value.IsObject())
        return nullptr;
    return &param->value;
}
