#pragma once
// One entry of a zip archive held in memory, read in place with minizip.
#include <cstddef>
#include <string>

// name is UTF-8 with "/" between folders, matched without case; false when the archive is not a
// zip, has no such entry or the entry does not inflate.
bool ReadZipEntry(const void* data, size_t size, const std::string& name, std::string& bytes);
