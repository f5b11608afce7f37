#include "MemoryZip.h"

#include <algorithm>
#include <cstring>

#include <minizip/unzip.h>

namespace {

struct MemoryFile {
    const char* data;
    uLong size;
    uLong position;
};

voidpf ZCALLBACK OpenMemory(voidpf opaque, const char*, int) { return opaque; }

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* file = static_cast<MemoryFile*>(stream);
    uLong count = std::min(size, file->size - file->position);
    memcpy(buffer, file->data + file->position, count);
    file->position += count;
    return count;
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) { return 0; }

long ZCALLBACK TellMemory(voidpf, voidpf stream) { return static_cast<long>(static_cast<MemoryFile*>(stream)->position); }

long ZCALLBACK SeekMemory(voidpf, voidpf stream, uLong offset, int origin)
{
    auto* file = static_cast<MemoryFile*>(stream);
    uLong base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? file->position : file->size;
    if (base + offset > file->size) {
        return -1;
    }
    file->position = base + offset;
    return 0;
}

int ZCALLBACK CloseMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK ErrorMemory(voidpf, voidpf) { return 0; }

}  // namespace

bool ReadZipEntry(const void* data, size_t size, const std::string& name, std::string& bytes)
{
    MemoryFile file{static_cast<const char*>(data), static_cast<uLong>(size), 0};
    zlib_filefunc_def functions{OpenMemory, ReadMemory, WriteMemory, TellMemory, SeekMemory, CloseMemory, ErrorMemory, &file};
    unzFile zip = unzOpen2(nullptr, &functions);
    if (!zip) {
        return false;
    }
    bool read = false;
    // 2: names compared without case.
    if (unzLocateFile(zip, name.c_str(), 2) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        unz_file_info info;
        unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        bytes.assign(info.uncompressed_size, '\0');
        int got = bytes.empty() ? 0 : unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        read = got == static_cast<int>(bytes.size());
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return read;
}
