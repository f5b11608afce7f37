#include "UIResource.h"

#include "UIGdiplus.h"
#include <shlwapi.h>

#include "MemoryZip.h"

#include "UIManager.h"

namespace UiLib {
namespace {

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

// A zip handed over in memory: a copy of its bytes, and GDI+ for its images as long as it is held.
struct MemoryArchive {
    MemoryArchive(const void* data, size_t size) : bytes(static_cast<const char*>(data), size), zip(bytes.data(), bytes.size()) {}
    CGdiplusSession gdiplus;
    std::string bytes;
    CResourceZip zip;
};

std::unique_ptr<MemoryArchive>& HeldArchive()
{
    static std::unique_ptr<MemoryArchive> archive;
    return archive;
}

}  // namespace

void CResourceZip::HoldInMemory(const void* data, size_t size)
{
    HeldArchive().reset();
    if (data && size > 0) {
        HeldArchive() = std::make_unique<MemoryArchive>(data, size);
    }
}

CResourceZip* CResourceZip::GetHeldInMemory()
{
    return HeldArchive() ? &HeldArchive()->zip : nullptr;
}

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
    return ReadZipEntry(m_data, m_size, ZipEntryName(name), bytes);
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
