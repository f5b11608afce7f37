#pragma once
// The layout archive: a zip held in a resource of the executable, read in place with minizip (or
// a zip handed over in memory), and
// the images decoded from it with GDI+ (kept for the life of the process).
#include <windows.h>

#include <map>
#include <memory>
#include <string>

namespace Gdiplus {
class Bitmap;
}

namespace UiLib {

class CResourceZip {
public:
    // The archive of resource type "ZIPRES" with that id in the library's instance; null when the
    // module has none.
    static CResourceZip* Get(int resourceId);
    // The archive handed over in memory: a copy of the bytes is kept (and GDI+ started for its
    // images) until the next call; null or empty drops it. Only while no window reads from it.
    static void HoldInMemory(const void* data, size_t size);
    static CResourceZip* GetHeldInMemory();

    // Names are matched without case; "\" and "/" are the same.
    bool ReadFile(const std::wstring& name, std::string& bytes) const;
    Gdiplus::Bitmap* GetImage(const std::wstring& name);

    CResourceZip(const void* data, size_t size);
    ~CResourceZip();
    CResourceZip(const CResourceZip&) = delete;
    CResourceZip& operator=(const CResourceZip&) = delete;

private:
    const void* m_data;
    size_t m_size;
    std::map<std::wstring, std::unique_ptr<Gdiplus::Bitmap>> m_images;
};

}  // namespace UiLib
