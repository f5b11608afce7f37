#pragma once
// The readable content of one page, shared by its document in the renderer (scripts change it) and
// the window that paints it. Safe on any thread.
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "HtmlReader.h"

class PageContent {
public:
    struct Snapshot {
        unsigned version = 0;
        std::vector<PageBlock> blocks;
    };

    // changed runs, on the changing thread, after every change.
    PageContent(std::vector<PageBlock> blocks, const std::wstring& address, const std::wstring& title,
                std::function<void()> changed);

    const std::wstring& Address() const { return m_address; }
    Snapshot Read() const;
    unsigned Version() const;
    bool Block(int index, PageBlock& block) const;
    // document.title: the page's title block, when it has one, follows it.
    std::wstring Title() const;
    void SetTitle(const std::wstring& title);
    // The text of the block the element with this id starts (getElementById(id).textContent).
    bool HasElement(const std::wstring& id) const;
    std::wstring ElementText(const std::wstring& id) const;
    void SetElementText(const std::wstring& id, const std::wstring& text);

private:
    // Under m_lock: the index of the element's block, or -1.
    int IndexOf(const std::wstring& id) const;
    mutable std::mutex m_lock;
    unsigned m_version = 1;
    std::vector<PageBlock> m_blocks;
    std::wstring m_title;
    const std::wstring m_address;
    const std::function<void()> m_changed;
};
