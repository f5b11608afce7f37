/*
 * Gives a command without its own handling an empty answer.
 */
#include "KQJ2CHandleBase.h"

std::string CKQJ2CHandleBase::Handle(const rapidjson::Document&, DlgMain*) { return std::string(); }
