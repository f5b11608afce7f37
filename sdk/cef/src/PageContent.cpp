#include "PageContent.h"

namespace {
// A script's text is bounded like the document's own.
std::wstring Bounded(const std::wstring& text)
{
    return text.substr(0, HtmlReadLimits().maxBlockText);
}
}

PageContent::PageContent(std::vector<PageBlock> blocks, const std::wstring& address, const std::wstring& title,
                         std::function<void()> changed)
    : m_blocks(std::move(blocks)), m_title(title), m_address(address), m_changed(std::move(changed))
{
}

unsigned PageContent::Version() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_version;
}

PageContent::Snapshot PageContent::Read() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return Snapshot{m_version, m_blocks};
}

bool PageContent::Block(int index, PageBlock& block) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (index < 0 || (size_t)index >= m_blocks.size())
        return false;
    block = m_blocks[(size_t)index];
    return true;
}

std::wstring PageContent::Title() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_title;
}

void PageContent::SetTitle(const std::wstring& title)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_title = Bounded(title);
        for (PageBlock& block : m_blocks) {
            if (block.kind == PageBlockKind::Title) {
                block.text = m_title;
                break;
            }
        }
        ++m_version;
    }
    m_changed();
}

int PageContent::IndexOf(const std::wstring& id) const
{
    for (size_t i = 0; i < m_blocks.size() && !id.empty(); ++i) {
        if (m_blocks[i].id == id)
            return (int)i;
    }
    return -1;
}

bool PageContent::HasElement(const std::wstring& id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return IndexOf(id) >= 0;
}

std::wstring PageContent::ElementText(const std::wstring& id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    int index = IndexOf(id);
    return index < 0 ? std::wstring() : m_blocks[(size_t)index].text;
}

void PageContent::SetElementText(const std::wstring& id, const std::wstring& text)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int index = IndexOf(id);
        if (index < 0)
            return;
        m_blocks[(size_t)index].text = Bounded(text);
        ++m_version;
    }
    m_changed();
}
