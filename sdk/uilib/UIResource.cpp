#include "UIResource.h"

#include "UIGdiplus.h"
#include <shlwapi.h>

#include <minizip/unzip.h>

#include "UIManager.h"

namespace UiLib {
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

std::string ZipEntryName(const std::wstring& name)
{
    std::wstring slashed = name;
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    int length = WideCharToMultiByte(CP_UTF8, 0, slashed.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(length > 0 ? length - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, slashed.c_str(), -1, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::unique_ptr<Gdiplus::Bitmap> DecodeImage(const std::string& bytes)
{
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    if (!stream) {
        return nullptr;
    }
    std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream));
    std::unique_ptr<Gdiplus::Bitmap> copy;
    if (decoded && decoded->GetLastStatus() == Gdiplus::Ok) {
        // The decoded image keeps reading its stream; a premultiplied copy stands alone and draws faster.
        copy.reset(decoded->Clone(0, 0, decoded->GetWidth(), decoded->GetHeight(), PixelFormat32bppPARGB));
    }
    decoded.reset();
    stream->Release();
    if (copy && copy->GetLastStatus() != Gdiplus::Ok) {
        copy.reset();
    }
    return copy;
}

}  // namespace

CResourceZip* CResourceZip::Get(int resourceId)
{
    static CGdiplusSession gdiplus;
    static std::map<int, std::unique_ptr<CResourceZip>> archives;
    auto found = archives.find(resourceId);
    if (found != archives.end()) {
        return found->second.get();
    }
    HINSTANCE instance = CPaintManagerUI::GetInstance();
    HRSRC info = FindResourceW(instance, MAKEINTRESOURCEW(resourceId), L"ZIPRES");
    HGLOBAL handle = info ? LoadResource(instance, info) : nullptr;
    const void* data = handle ? LockResource(handle) : nullptr;
    if (!data) {
        return nullptr;
    }
    auto archive = std::make_unique<CResourceZip>(data, SizeofResource(instance, info));
    CResourceZip* result = archive.get();
    archives[resourceId] = std::move(archive);
    return result;
}

CResourceZip::CResourceZip(const void* data, size_t size) : m_data(data), m_size(size) {}

CResourceZip::~CResourceZip() = default;

bool CResourceZip::ReadFile(const std::wstring& name, std::string& bytes) const
{
    MemoryFile file{static_cast<const char*>(m_data), static_cast<uLong>(m_size), 0};
    zlib_filefunc_def functions{OpenMemory, ReadMemory, WriteMemory, TellMemory, SeekMemory, CloseMemory, ErrorMemory, &file};
    unzFile zip = unzOpen2(nullptr, &functions);
    if (!zip) {
        return false;
    }
    bool read = false;
    // 2: names compared without case.
    if (unzLocateFile(zip, ZipEntryName(name).c_str(), 2) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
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

Gdiplus::Bitmap* CResourceZip::GetImage(const std::wstring& name)
{
    std::wstring key = name;
    std::replace(key.begin(), key.end(), L'/', L'\\');
    CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    auto found = m_images.find(key);
    if (found != m_images.end()) {
        return found->second.get();
    }
    std::string bytes;
    std::unique_ptr<Gdiplus::Bitmap> image;
    if (ReadFile(name, bytes)) {
        image = DecodeImage(bytes);
    }
    Gdiplus::Bitmap* result = image.get();
    m_images[key] = std::move(image);  // a missing image is remembered too
    return result;
}

}  // namespace UiLib
