#pragma once
// Sub-frames: every <iframe src> of a page that loaded becomes a child frame of the main frame.
// After the page's own load end, each asks OnBeforeBrowse, reports its address and load start,
// and its document is fetched (with the context's cookies) and reported loaded or failed. Their
// scripts do not run and they have no frames of their own.
#include <string>
#include <vector>
#include "Browser.h"
#include "PageFetch.h"

struct SubFrameSource {
    std::string src;   // as written, entities decoded
    std::string name;
};
// At most kMaxSubFrames, in document order.
const size_t kMaxSubFrames = 16;
std::vector<SubFrameSource> SubFrameSources(const std::string& body);

// TID_UI, for the navigation that just loaded the page at pageUrl; their fetches end with the page's.
void LoadSubFrames(CefRefPtr<BrowserCore> core, int navigationId, const FetchCancel& fetches,
                   const std::wstring& pageUrl, const std::string& body);
