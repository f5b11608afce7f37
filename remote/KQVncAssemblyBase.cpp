#include "KQVncAssemblyBase.h"

#include "JsonAccess.h"

const rapidjson::Value* RequestParam(const rapidjson::Document& request)
{
    const rapidjson::Value* param = FindJsonMember(&request, "param");
    return param && param->IsObject() ? param : nullptr;
}
