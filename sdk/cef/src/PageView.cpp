#include "PageView.h"
#include <algorithm>

namespace {

const int kMargin = 8;
const int kWheelStep = 48;  // pixels a wheel notch scrolls
const int kButtonPadX = 8;
const int kButtonPadY = 3;
const COLORREF kTextColour = RGB(0, 0, 0);
const COLORREF kLinkColour = RGB(0, 0, 238);
const COLORREF kAddressColour = RGB(110, 110, 110);
const COLORREF kButtonFace = RGB(225, 225, 225);
const COLORREF kButtonEdge = RGB(118, 118, 118);
const UINT kTextFormat = DT_LEFT | DT_TOP | DT_NOPREFIX | DT_WORDBREAK | DT_EXPANDTABS;
const UINT kAddressFormat = DT_LEFT | DT_TOP | DT_NOPREFIX | DT_SINGLELINE | DT_END_ELLIPSIS;
const size_t kAddressLength = 512;

HFONT MakeFont(int pixels, bool bold, bool underline)
{
    return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

int SpaceBefore(PageBlockKind kind)
{
    switch (kind) {
    case PageBlockKind::Heading: return 12;
    case PageBlockKind::ListItem: return 3;
    case PageBlockKind::TableRow: return 2;
    default: return 6;
    }
}
}

PageView::PageView()
{
    m_fonts[BodyFont] = MakeFont(15, false, false);
    m_fonts[LinkFont] = MakeFont(15, false, true);
    m_fonts[TitleFont] = MakeFont(18, true, false);
    m_fonts[AddressFont] = MakeFont(12, false, false);
    const int headingPixels[6] = {26, 22, 19, 17, 15, 14};
    for (int level = 0; level < 6; ++level)
        m_fonts[FirstHeadingFont + level] = MakeFont(headingPixels[level], true, false);
}

PageView::~PageView()
{
    for (HFONT font : m_fonts)
        DeleteObject(font);
}

void PageView::Show(std::shared_ptr<PageContent> page)
{
    m_page = std::move(page);
    m_scroll = 0;
    m_laidOutWidth = -1;
}

void PageView::Paint(HWND window, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, (HBRUSH)GetStockObject(WHITE_BRUSH));
    LayOutIfStale(window, dc);
    ClampScroll(window);
    int saved = SaveDC(dc);
    IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
    SetBkMode(dc, TRANSPARENT);
    for (const Line& line : m_lines) {
        if (line.area.bottom > m_scroll && line.area.top < m_scroll + client.bottom)
            DrawLine(dc, line);
    }
    RestoreDC(dc, saved);
}

int PageView::BlockAt(HWND window, POINT point)
{
    LayOutForInput(window);
    POINT onPage = {point.x, point.y + m_scroll};
    for (size_t i = 1; i < m_lines.size(); ++i) {
        if (PtInRect(&m_lines[i].area, onPage))
            return (int)i - 1;
    }
    return -1;
}

bool PageView::BlockArea(HWND window, int index, RECT& area)
{
    LayOutForInput(window);
    if (index < 0 || (size_t)index + 1 >= m_lines.size())
        return false;
    area = m_lines[(size_t)index + 1].area;
    OffsetRect(&area, 0, -m_scroll);
    return true;
}

bool PageView::Scroll(HWND window, int wheelDelta)
{
    LayOutForInput(window);
    int before = m_scroll;
    m_scroll -= wheelDelta * kWheelStep / WHEEL_DELTA;
    ClampScroll(window);
    return m_scroll != before;
}

void PageView::LayOutForInput(HWND window)
{
    HDC dc = GetDC(window);
    LayOutIfStale(window, dc);
    ReleaseDC(window, dc);
    ClampScroll(window);
}

void PageView::LayOutIfStale(HWND window, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    if (!m_page) {
        m_lines.clear();
        m_contentHeight = 0;
        return;
    }
    if (client.right != m_laidOutWidth || m_page->Version() != m_laidOutVersion)
        LayOut(dc, client.right);
}

void PageView::LayOut(HDC dc, int clientWidth)
{
    PageContent::Snapshot snapshot = m_page->Read();
    m_laidOutVersion = snapshot.version;
    m_laidOutWidth = clientWidth;
    int right = std::max(clientWidth - kMargin, kMargin + 40);
    m_lines.clear();
    // One line of the address's start: a data: address can be as long as its page.
    Line address;
    address.text = m_page->Address().substr(0, kAddressLength);
    address.font = AddressFont;
    MeasureLine(dc, address, kMargin, right);
    m_lines.push_back(address);
    int top = address.area.bottom;
    for (const PageBlock& block : snapshot.blocks) {
        m_lines.push_back(MakeLine(dc, block, top + SpaceBefore(block.kind), right));
        top = m_lines.back().area.bottom;
    }
    m_contentHeight = top + kMargin;
}

PageView::Line PageView::MakeLine(HDC dc, const PageBlock& block, int top, int right)
{
    Line line;
    line.text = block.text;
    switch (block.kind) {
    case PageBlockKind::Title: line.font = TitleFont; break;
    case PageBlockKind::Heading:
        line.font = (FontRole)(FirstHeadingFont + std::min(std::max(block.level, 1), 6) - 1);
        break;
    case PageBlockKind::Link: line.font = LinkFont; break;
    case PageBlockKind::ListItem: line.text = L"\x2022 " + block.text; break;
    case PageBlockKind::Button: line.button = true; break;
    default: break;
    }
    MeasureLine(dc, line, top, right);
    return line;
}

void PageView::MeasureLine(HDC dc, Line& line, int top, int right)
{
    int pad = line.button ? kButtonPadX : 0;
    int padY = line.button ? kButtonPadY : 0;
    line.wrapRight = right - pad;
    RECT area = {kMargin + pad, top + padY, line.wrapRight, top + padY};
    if (!line.text.empty()) {
        HGDIOBJ old = SelectObject(dc, m_fonts[line.font]);
        DrawTextW(dc, line.text.c_str(), (int)line.text.size(), &area, Format(line) | DT_CALCRECT);
        SelectObject(dc, old);
    }
    if (line.button && line.text.empty())
        area.bottom = area.top;
    InflateRect(&area, pad, padY);
    line.area = area;
}

UINT PageView::Format(const Line& line)
{
    return line.font == AddressFont ? kAddressFormat : kTextFormat;
}

void PageView::DrawLine(HDC dc, const Line& line)
{
    RECT area = line.area;
    OffsetRect(&area, 0, -m_scroll);
    if (line.button) {
        HBRUSH face = CreateSolidBrush(kButtonFace);
        HBRUSH edge = CreateSolidBrush(kButtonEdge);
        FillRect(dc, &area, face);
        FrameRect(dc, &area, edge);
        DeleteObject(face);
        DeleteObject(edge);
        InflateRect(&area, -kButtonPadX, -kButtonPadY);
    }
    area.right = std::max<LONG>(area.right, line.wrapRight);
    SetTextColor(dc, line.font == LinkFont ? kLinkColour : line.font == AddressFont ? kAddressColour : kTextColour);
    HGDIOBJ old = SelectObject(dc, m_fonts[line.font]);
    DrawTextW(dc, line.text.c_str(), (int)line.text.size(), &area, Format(line));
    SelectObject(dc, old);
}

void PageView::ClampScroll(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    m_scroll = std::max(0, std::min(m_scroll, m_contentHeight - (int)client.bottom));
}
