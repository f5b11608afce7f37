/*
 * Turns HTML into a flat list of blocks in one forward pass, without building a tree. Read goes
 * from one '<' to the next: text is decoded and gathered in m_text, while tags change the stack
 * m_open or start a capture for a link or button. Flush and EndCapture pass the gathered text to
 * Emit, which trims it and adds the block. The reading methods return the position to go on from,
 * and m_done ends the loop once a limit is hit. Text has to be flushed before m_open or m_capture
 * changes, since its block takes kind and id from them.
 */
#include "HtmlReader.h"
#include <cwchar>
#include <memory>
#include <utility>
#include "Text.h"

namespace {

// Attributes beyond this number are still read past, but not kept.
const size_t kMaxAttributes = 32;

struct Attribute {
    std::wstring name;
    std::wstring value;
};

// ReadTag stores tag and attribute names in lower case, so they are looked up with lower case
// literals. Of repeated attributes the first one counts.
struct Tag {
    std::wstring name;
    bool closing = false;
    bool selfClosing = false;
    std::vector<Attribute> attributes;

    std::wstring Get(const wchar_t* name) const
    {
        for (const Attribute& attribute : attributes) {
            if (attribute.name == name)
                return attribute.value;
        }
        // A missing attribute and an empty one look the same here; Has tells them apart.
        return std::wstring();
    }
    bool Has(const wchar_t* name) const
    {
        for (const Attribute& attribute : attributes) {
            if (attribute.name == name)
                return true;
        }
        return false;
    }
};

bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f';
}

bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

wchar_t LowerAsciiChar(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? (wchar_t)(c - L'A' + L'a') : c;
}

bool IsOneOf(const std::wstring& name, std::initializer_list<const wchar_t*> names)
{
    for (const wchar_t* candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

// The digit's value, or -1 for anything else, which ends the digit loop in DecodeReference. 'F'
// gives 15 in hex and -1 in decimal.
int DigitValue(wchar_t c, bool hex)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    c = LowerAsciiChar(c);
    return hex && c >= L'a' && c <= L'f' ? c - L'a' + 10 : -1;
}

void AppendCodePoint(std::wstring& out, unsigned long codePoint)
{
    // Zero, surrogates and values beyond Unicode become the replacement character, so a reference
    // cannot put half a pair into the text.
    if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = 0xFFFD;
    if (codePoint < 0x10000) {
        out += (wchar_t)codePoint;
        return;
    }
    // Two UTF-16 units: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D and
    // lower ten bits 0x200 give 0xDE00.
    codePoint -= 0x10000;
    out += (wchar_t)(0xD800 + (codePoint >> 10));
    out += (wchar_t)(0xDC00 + (codePoint & 0x3FF));
}

// The character reference at text[at] ('&') appended to out; the units it took, 0 when it is none.
size_t DecodeReference(const std::wstring& text, size_t at, size_t end, std::wstring& out)
{
    size_t i = at + 1;
    if (i < end && text[i] == L'#') {
        bool hex = ++i < end && LowerAsciiChar(text[i]) == L'x';
        if (hex)
            ++i;
        size_t digits = i;
        unsigned long value = 0;
        // Eight hex digits just fit 32 bits. From the ninth digit on the value is held at
        // 0x110000, which AppendCodePoint replaces, so it cannot wrap round to a valid character.
        for (; i < end && DigitValue(text[i], hex) >= 0; ++i)
            value = i - digits < 8 ? value * (hex ? 16 : 10) + DigitValue(text[i], hex) : 0x110000;
        // Without digits, as in "&#;", it is no reference and the caller copies the '&' as text.
        if (i == digits)
            return 0;
        // The semicolon is optional after a number but required after a name. "&#65;" takes 5
        // units and gives 'A'.
        if (i < end && text[i] == L';')
            ++i;
        AppendCodePoint(out, value);
        return i - at;
    }
    static const struct {
        const wchar_t* name;
        wchar_t value;
    } kNamed[] = {{L"amp", L'&'}, {L"lt", L'<'}, {L"gt", L'>'}, {L"quot", L'"'}, {L"apos", L'\''}, {L"nbsp", 0xA0}};
    for (const auto& entity : kNamed) {
        size_t length = wcslen(entity.name);
        // The length test comes first, so the unit after the name still lies before end. Names
        // match in this exact case only.
        if (end - i > length && text.compare(i, length, entity.name) == 0 && text[i + length] == L';') {
            out += entity.value;
            return length + 2;
        }
    }
    return 0;
}

std::wstring DecodeReferences(const std::wstring& text, size_t begin, size_t end)
{
    std::wstring out;
    out.reserve(end - begin);
    // Decoded output is not looked at again: "&amp;lt;" becomes "&lt;", not "<".
    for (size_t i = begin; i < end;) {
        size_t taken = text[i] == L'&' ? DecodeReference(text, i, end, out) : 0;
        if (taken) {
            i += taken;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Elements that start a block of their own; anything else flows in the block around it.
bool IsBlockElement(const std::wstring& name)
{
    return IsOneOf(name, {L"p", L"div", L"h1", L"h2", L"h3", L"h4", L"h5", L"h6", L"li", L"dt", L"dd", L"ul", L"ol",
                          L"dl", L"tr", L"table", L"thead", L"tbody", L"tfoot", L"caption", L"pre", L"section",
                          L"article", L"header", L"footer", L"nav", L"main", L"aside", L"form", L"blockquote",
                          L"fieldset", L"figure", L"address", L"center", L"body", L"html", L"head"});
}

// Elements whose contents are not markup: skipped, or the document's title.
bool IsRawTextElement(const std::wstring& name)
{
    return IsOneOf(name, {L"script", L"style", L"noscript", L"template", L"textarea", L"title"});
}

class BlockReader {
public:
    // Keeps a reference to the text, which must outlive the reader. A reader serves for one Read,
    // which moves its blocks out.
    BlockReader(const std::wstring& html, const HtmlReadLimits& limits) : m_html(html), m_limits(limits) {}

    std::vector<PageBlock> Read()
    {
        size_t at = 0;
        while (at < m_html.size() && !m_done)
            at = m_html[at] == L'<' ? ReadMarkup(at) : ReadText(at, m_html.find(L'<', at));
        // The capture has to end first, because Flush does nothing while one is open.
        EndCapture();
        Flush();
        return std::move(m_blocks);
    }

private:
    // What the text being read will become: the innermost open block element.
    struct OpenElement {
        std::wstring name;
        PageBlockKind kind = PageBlockKind::Paragraph;
        int level = 0;
        bool preformatted = false;
        // Emptied once the element's first block has taken it.
        std::wstring id;
        // Cells seen so far in a table row; OpenCell uses it to place the tabs.
        int cells = 0;
    };
    // A link or button whose text is being read.
    struct Capture {
        PageBlockKind kind;
        // The href of a link or the onclick of a button.
        std::wstring action;
        std::wstring id;
    };

    size_t ReadText(size_t begin, size_t end)
    {
        if (end == std::wstring::npos)
            end = m_html.size();
        AppendText(DecodeReferences(m_html, begin, end));
        return end;
    }

    size_t ReadMarkup(size_t at)
    {
        const std::wstring& s = m_html;
        if (s.compare(at, 4, L"<!--") == 0)
            return SkipPast(at + 4, L"-->");
        if (at + 1 < s.size() && (s[at + 1] == L'!' || s[at + 1] == L'?'))
            return SkipPast(at + 1, L">");
        bool closing = at + 1 < s.size() && s[at + 1] == L'/';
        size_t nameStart = at + (closing ? 2 : 1);
        // A '<' with no tag name after it is plain text, as in "a < b". The search starts one
        // further on, so that reading moves forward.
        if (nameStart >= s.size() || !IsAsciiLetter(s[nameStart])) {
            size_t next = s.find(L'<', at + 1);
            return ReadText(at, next);
        }
        Tag tag;
        tag.closing = closing;
        size_t end = ReadTag(nameStart, tag);
        // End tags count as well: "<p>x</p>" uses up two.
        if (++m_elements > m_limits.maxElements) {
            m_done = true;
            return s.size();
        }
        if (tag.closing) {
            OnEndTag(tag.name);
            return end;
        }
        // A self-closing one has no contents to skip; OnStartTag then ignores it, as none of these
        // names is handled there.
        if (IsRawTextElement(tag.name) && !tag.selfClosing)
            return ReadRawText(tag.name, end);
        OnStartTag(tag);
        return end;
    }

    size_t SkipPast(size_t from, const wchar_t* marker)
    {
        size_t found = m_html.find(marker, from);
        // Without the marker the rest of the document is skipped.
        return found == std::wstring::npos ? m_html.size() : found + wcslen(marker);
    }

    // Reads the tag's name and attributes from nameStart; returns the position after its '>'.
    size_t ReadTag(size_t nameStart, Tag& tag)
    {
        const std::wstring& s = m_html;
        size_t i = nameStart;
        while (i < s.size() && !IsSpace(s[i]) && s[i] != L'/' && s[i] != L'>')
            tag.name += LowerAsciiChar(s[i++]);
        while (i < s.size() && s[i] != L'>') {
            if (IsSpace(s[i]) || s[i] == L'/') {
                // True only for a '/' directly before the '>'. In an unquoted value the '/'
                // belongs to the value: <a href=x/> has the href "x/" and is not self-closing.
                tag.selfClosing = s[i] == L'/' && i + 1 < s.size() && s[i + 1] == L'>';
                ++i;
                continue;
            }
            Attribute attribute;
            while (i < s.size() && !IsSpace(s[i]) && s[i] != L'=' && s[i] != L'>' && s[i] != L'/')
                attribute.name += LowerAsciiChar(s[i++]);
            while (i < s.size() && IsSpace(s[i]))
                ++i;
            // A stray '=' gives an empty name. It is taken here all the same, so the loop moves
            // on, and the nameless attribute is dropped below.
            if (i < s.size() && s[i] == L'=') {
                ++i;
                while (i < s.size() && IsSpace(s[i]))
                    ++i;
                i = ReadAttributeValue(i, attribute.value);
            }
            if (!attribute.name.empty() && tag.attributes.size() < kMaxAttributes)
                tag.attributes.push_back(std::move(attribute));
        }
        return i < s.size() ? i + 1 : s.size();
    }

    size_t ReadAttributeValue(size_t i, std::wstring& value)
    {
        const std::wstring& s = m_html;
        size_t begin = i, end;
        if (i < s.size() && (s[i] == L'"' || s[i] == L'\'')) {
            begin = i + 1;
            // A quoted value may hold '>' and spaces. Without its closing quote it runs to the end
            // of the document.
            end = s.find(s[i], begin);
            if (end == std::wstring::npos)
                end = s.size();
            i = end < s.size() ? end + 1 : end;
        } else {
            while (i < s.size() && !IsSpace(s[i]) && s[i] != L'>')
                ++i;
            end = i;
        }
        // Only the kept value is cut; the position returned still lies after the whole of it.
        if (end - begin > m_limits.maxBlockText)
            end = begin + m_limits.maxBlockText;
        value = DecodeReferences(s, begin, end);
        return i;
    }

    // Contents up to the element's end tag; only the title is kept. Returns the position after it.
    size_t ReadRawText(const std::wstring& name, size_t from)
    {
        size_t close = FindEndTag(name, from);
        if (name == L"title" && !m_sawTitle) {
            m_sawTitle = true;
            Flush();
            // Inside a link or button Flush leaves m_text alone, so that text is put aside. <a
            // href=x>ab<title>T</title>cd</a> gives the title "T" and then the link "abcd".
            std::wstring saved;
            saved.swap(m_text);
            AppendText(DecodeReferences(m_html, from, close));
            Emit(PageBlockKind::Title, 0, std::wstring(), std::wstring());
            m_text.swap(saved);
        }
        return close < m_html.size() ? SkipPast(close, L">") : close;
    }

    size_t FindEndTag(const std::wstring& name, size_t from)
    {
        const std::wstring& s = m_html;
        for (size_t at = s.find(L"</", from); at != std::wstring::npos; at = s.find(L"</", at + 2)) {
            size_t i = at + 2, k = 0;
            while (k < name.size() && i < s.size() && LowerAsciiChar(s[i]) == name[k]) {
                ++i;
                ++k;
            }
            // The name must end here too: "</scripts>" does not close a script.
            if (k == name.size() && (i == s.size() || IsSpace(s[i]) || s[i] == L'>' || s[i] == L'/'))
                return at;
        }
        return s.size();
    }

    void OnStartTag(const Tag& tag)
    {
        const std::wstring& name = tag.name;
        // Captures do not nest: a link or button started inside another is ignored and its text
        // goes to the outer one.
        if (name == L"a" && tag.Has(L"href") && !m_capture) {
            Flush();
            m_capture.reset(new Capture{PageBlockKind::Link, tag.Get(L"href"), tag.Get(L"id")});
        } else if (name == L"button" && !m_capture) {
            Flush();
            m_capture.reset(new Capture{PageBlockKind::Button, tag.Get(L"onclick"), tag.Get(L"id")});
        } else if (name == L"input" && IsOneOf(LowerText(tag.Get(L"type")), {L"button", L"submit", L"reset"})) {
            EndCapture();
            Flush();
            // An input has no contents, so its value serves as the button's text and the block is
            // emitted at once.
            AppendText(tag.Get(L"value"));
            Emit(PageBlockKind::Button, 0, tag.Get(L"onclick"), tag.Get(L"id"));
        } else if (name == L"br") {
            AppendBreak();
        } else if (name == L"hr") {
            EndCapture();
            Flush();
        } else if (name == L"td" || name == L"th") {
            OpenCell();
        } else if (IsBlockElement(name)) {
            OpenBlock(tag);
        }
    }

    void OnEndTag(const std::wstring& name)
    {
        if (m_capture && ((name == L"a" && m_capture->kind == PageBlockKind::Link) ||
                          (name == L"button" && m_capture->kind == PageBlockKind::Button))) {
            EndCapture();
            return;
        }
        if (!IsBlockElement(name))
            return;
        // The innermost match closes everything opened inside it: with div, ul and li open,
        // "</div>" empties the stack. An end tag that matches nothing is ignored.
        for (size_t i = m_open.size(); i-- > 0;) {
            if (m_open[i].name == name) {
                EndCapture();
                // Before the resize, so the text still gets the kind of the element it was read
                // in.
                Flush();
                m_open.resize(i);
                return;
            }
        }
    }

    void OpenBlock(const Tag& tag)
    {
        EndCapture();
        Flush();
        const std::wstring& name = tag.name;
        // A paragraph, item or row ends where the next of its kind starts.
        if (!m_open.empty() && m_open.back().name == name && IsOneOf(name, {L"p", L"li", L"dt", L"dd", L"tr"}))
            m_open.pop_back();
        // Deeper elements are not recorded; their text flows into the block of the innermost
        // recorded one.
        if (m_open.size() >= m_limits.maxDepth)
            return;
        OpenElement element;
        element.name = name;
        element.id = tag.Get(L"id");
        // For "h3" the level is '3' - '0', which is 3. The digit test keeps "hr" and the like out.
        if (name.size() == 2 && name[0] == L'h' && name[1] >= L'1' && name[1] <= L'6') {
            element.kind = PageBlockKind::Heading;
            element.level = name[1] - L'0';
        } else if (IsOneOf(name, {L"li", L"dt", L"dd"})) {
            element.kind = PageBlockKind::ListItem;
        } else if (name == L"tr") {
            element.kind = PageBlockKind::TableRow;
        }
        element.preformatted = name == L"pre";
        m_open.push_back(std::move(element));
    }

    void OpenCell()
    {
        if (m_capture || m_open.empty() || m_open.back().kind != PageBlockKind::TableRow)
            return;
        // A tab goes between cells, not before the first, so "<tr><td>a<td>b" reads "a", tab, "b".
        // The count rises even when there is no room for the tab.
        if (m_open.back().cells++ > 0 && Room()) {
            TrimTrailingSpaces();
            m_text += L'\t';
            m_pendingSpace = false;
        }
    }

    bool Preformatted() const { return !m_capture && !m_open.empty() && m_open.back().preformatted; }

    bool Room()
    {
        // Reaching the total limit ends all reading. Reaching the block limit only drops further
        // text until the next block starts.
        if (m_total + m_text.size() >= m_limits.maxTotalText) {
            m_done = true;
            return false;
        }
        return m_text.size() < m_limits.maxBlockText;
    }

    void AppendText(const std::wstring& text)
    {
        bool preformatted = Preformatted();
        for (wchar_t c : text) {
            if (!preformatted && IsSpace(c)) {
                // A run of white space is only remembered and written as one space before the next
                // visible character. This works across calls, so "a <b> b</b>" gives "a b", and no
                // space follows a tab or a line break. A no-break space is not white space here
                // and stays.
                m_pendingSpace = true;
                continue;
            }
            if (m_pendingSpace && !m_text.empty() && m_text.back() != L'\t' && m_text.back() != L'\n' && Room())
                m_text += L' ';
            m_pendingSpace = false;
            // Asked again, since the space just written may have taken the last unit.
            if (!Room())
                return;
            m_text += c == L'\r' ? L'\n' : c;
        }
    }

    void AppendBreak()
    {
        if (Room()) {
            TrimTrailingSpaces();
            m_text += L'\n';
            m_pendingSpace = false;
        }
    }

    void TrimTrailingSpaces()
    {
        while (!m_text.empty() && m_text.back() == L' ')
            m_text.pop_back();
    }

    // The text read so far becomes a block of the innermost open element (a link or button ends it).
    void Flush()
    {
        // The text belongs to the open link or button until EndCapture.
        if (m_capture)
            return;
        if (m_open.empty()) {
            Emit(PageBlockKind::Paragraph, 0, std::wstring(), std::wstring());
            return;
        }
        OpenElement& element = m_open.back();
        // The element's id goes with its first block, even an empty one a script may fill.
        std::wstring id;
        // In <p id=x>one<a href=u>two</a>three</p> the block "one" carries the id x, the link
        // comes next, and "three" has no id.
        id.swap(element.id);
        Emit(element.kind, element.level, std::wstring(), id);
    }

    void EndCapture()
    {
        if (!m_capture)
            return;
        // Moves the capture out, so m_capture is empty and a Flush after this works again.
        std::unique_ptr<Capture> capture = std::move(m_capture);
        // A link around an image, say, has no text and shows its address instead. A button without
        // text stays empty.
        if (capture->kind == PageBlockKind::Link && !HasVisibleText())
            m_text = capture->action;
        Emit(capture->kind, 0, capture->action, capture->id, true);
    }

    bool HasVisibleText() const
    {
        for (wchar_t c : m_text) {
            if (c != L' ' && c != L'\t' && c != L'\n')
                return true;
        }
        return false;
    }

    // Emits the text read as a block and starts the next one. Text blocks need visible text or an
    // id; links and buttons always stand.
    void Emit(PageBlockKind kind, int level, const std::wstring& action, const std::wstring& id, bool always = false)
    {
        // The test for Button is for inputs, which are emitted without always set.
        bool keep = always || HasVisibleText() || !id.empty() || kind == PageBlockKind::Button;
        std::wstring text;
        // Emptied even when the block is dropped, so leftover white space does not reach the next
        // one.
        text.swap(m_text);
        m_pendingSpace = false;
        if (!keep)
            return;
        if (m_blocks.size() >= m_limits.maxBlocks) {
            m_done = true;
            return;
        }
        // Tabs are not trimmed: a row whose first cell is empty keeps its leading tab, and with it
        // the place of its columns.
        size_t first = text.find_first_not_of(L" \n"), last = text.find_last_not_of(L" \n");
        text = first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1);
        // Counts the text of finished blocks; Room adds what is still being gathered.
        m_total += text.size();
        m_blocks.push_back(PageBlock{kind, level, std::move(text), action, id});
    }

    static std::wstring LowerText(std::wstring text)
    {
        for (wchar_t& c : text)
            c = LowerAsciiChar(c);
        return text;
    }

    const std::wstring& m_html;
    const HtmlReadLimits m_limits;
    std::vector<PageBlock> m_blocks;
    std::vector<OpenElement> m_open;
    std::unique_ptr<Capture> m_capture;
    std::wstring m_text;
    bool m_pendingSpace = false;
    bool m_sawTitle = false;
    bool m_done = false;
    size_t m_elements = 0;
    size_t m_total = 0;
};
}

std::vector<PageBlock> ReadPageBlocks(const std::string& html, const HtmlReadLimits& limits)
{
    // A named local, because the reader only refers to the text while Read runs.
    std::wstring text = Utf8ToUtf16(html);
    return BlockReader(text, limits).Read();
}

const char* PageBlockKindName(PageBlockKind kind)
{
    switch (kind) {
    case PageBlockKind::Title: return "title";
    case PageBlockKind::Heading: return "heading";
    case PageBlockKind::ListItem: return "item";
    case PageBlockKind::TableRow: return "row";
    case PageBlockKind::Link: return "link";
    case PageBlockKind::Button: return "button";
    // Covers Paragraph and any kind without a case of its own. The names are literals, so the
    // caller has nothing to free.
    default: return "paragraph";
    }
}
