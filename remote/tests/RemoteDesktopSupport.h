#pragma once
// The Remote Desktop target of a request whose "remote" member seals a JSON text as the pages get
// it from the web service (shared key, URL-safe).
#include <string>

#include "KQVncAssembly3389.h"

std::string SealedForPage(const std::string& json);
bool ReadSealedTarget(const std::string& json, RemoteDesktopTarget& target);
