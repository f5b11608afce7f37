#pragma once
// The readable parts of an HTML document, in order: its title, headings, paragraphs, list items,
// table rows, links and buttons. No layout and no styles; script, style and noscript contents are
// skipped. Bounded, so a hostile page cannot exhaust memory or stack.
#include <string>
#include <vector>

enum class PageBlockKind { Title, Heading, Paragraph, ListItem, TableRow, Link, Button };

struct PageBlock {
    PageBlockKind kind = PageBlockKind::Paragraph;
    int level = 0;       // headings: 1 to 6
    std::wstring text;   // whitespace collapsed (kept in <pre>); a row's cells apart by tabs
    std::wstring action; // a link's href, a button's onclick code
    std::wstring id;     // the id of the element the block starts, for getElementById
};

struct HtmlReadLimits {
    size_t maxDepth = 256;         // open elements kept; deeper ones read as inline
    size_t maxElements = 65536;    // tags read before the rest of the document is dropped
    size_t maxBlocks = 4096;
    size_t maxBlockText = 8192;    // UTF-16 units of one block's text or attribute
    size_t maxTotalText = 524288;  // UTF-16 units of all blocks together
};

std::vector<PageBlock> ReadPageBlocks(const std::string& html, const HtmlReadLimits& limits = HtmlReadLimits());
const char* PageBlockKindName(PageBlockKind kind);
