#pragma once
// What a windowed browser shows: the address of its page, then the page's blocks as lines of text
// (headings bold and larger, links blue and underlined, buttons framed, list items with a bullet,
// table cells at tab stops), scrolled by the wheel. UI thread only.
#include <windows.h>
#include <memory>
#include <vector>
#include "PageContent.h"

class PageView {
public:
    PageView();
    ~PageView();
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    // A new page, shown from its top.
    void Show(std::shared_ptr<PageContent> page);
    const std::shared_ptr<PageContent>& Page() const { return m_page; }
    void Paint(HWND window, HDC dc);
    // The block at a point of the client area; -1 when none.
    int BlockAt(HWND window, POINT point);
    // Where the block is now, in client coordinates; false when there is no such block.
    bool BlockArea(HWND window, int index, RECT& area);
    // Scrolls by a wheel delta; false when the view did not move.
    bool Scroll(HWND window, int wheelDelta);

private:
    enum FontRole { BodyFont, LinkFont, TitleFont, AddressFont, FirstHeadingFont, FontCount = FirstHeadingFont + 6 };
    struct Line {
        std::wstring text;
        FontRole font = BodyFont;
        bool button = false;
        RECT area = {};  // what the text covers, in page coordinates (the view's top is at m_scroll)
        int wrapRight = 0;
    };

    void LayOutIfStale(HWND window, HDC dc);
    void LayOut(HDC dc, int clientWidth);
    Line MakeLine(HDC dc, const PageBlock& block, int top, int right);
    void MeasureLine(HDC dc, Line& line, int top, int right);
    void DrawLine(HDC dc, const Line& line);
    static UINT Format(const Line& line);
    void ClampScroll(HWND window);
    // Lays the page out on the window's own device context.
    void LayOutForInput(HWND window);

    HFONT m_fonts[FontCount];
    std::shared_ptr<PageContent> m_page;
    std::vector<Line> m_lines;  // [0] the address, then one per block
    unsigned m_laidOutVersion = 0;
    int m_laidOutWidth = -1;
    int m_contentHeight = 0;
    int m_scroll = 0;
};
