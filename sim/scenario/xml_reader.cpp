/*
 * Checks an XML text and collects element texts in a single forward pass, by recursive descent
 * without building a tree. One position moves through the text: each parsing step expects it at
 * the start of its construct, leaves it just past the end, and returns false on the first error,
 * which ends the whole read. Elements call themselves for their children, passing down the path
 * under which texts are stored, while a stack of bound prefixes grows and shrinks with the open
 * elements.
 */
#include "sim/scenario/xml_reader.h"

#include <cstdint>
#include <vector>

#include "sim/core/encoding.h"

namespace orv::sim {

namespace {

// Accepts an XML declaration, comments, processing instructions, CDATA sections, the five
// predefined entities and character references, and requires matching tags, unique attributes,
// bound prefixes, one root element and only characters that XML allows.
class XmlReader {
public:
    // Only a view is kept, so the text must outlive the reader.
    explicit XmlReader(std::string_view text) : s_(text) {}

    // True when the text is well-formed; `texts` then holds the character data of the first
    // element at each path below the root.
    bool Read(XmlTexts& texts) {
        if (!CharactersAllowed()) return false;
        if (Starts("<?xml")) {
            size_t end = s_.find("?>");
            if (end == std::string_view::npos) return false;
            p_ = end + 2;
        }
        if (!Misc()) return false;
        // A DOCTYPE gets past this test but fails in Element, where '!' can't start a name.
        if (!Starts("<")) return false;
        std::string root;
        if (!Element(0, "", root)) return false;
        if (!Misc()) return false;
        // The map is handed over before the check for content after the root, so it means
        // something only when the result is true.
        texts = std::move(texts_);
        return p_ == s_.size();
    }

private:
    // Near the end substr just returns fewer characters and the comparison fails, but it throws if
    // p_ is past the end, so p_ must never exceed the size.
    bool Starts(std::string_view what) const { return s_.substr(p_, what.size()) == what; }
    static bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void SkipSpace() {
        while (p_ < s_.size() && Space(s_[p_])) ++p_;
    }
    static bool NameStart(unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
    }
    static bool NameChar(unsigned char c) {
        return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    // Only tab, line feed, carriage return and characters from 0x20 up; the UTF-8 text of a
    // UTF-16 profile holds no other invalid sequence.
    bool CharactersAllowed() const {
        // The bytes are read as unsigned: as signed chars, those of UTF-8 sequences (0x80 and up)
        // would be negative and be refused as below 0x20.
        for (unsigned char c : s_)
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        return true;
    }

    bool ReadName(std::string& out) {
        if (p_ >= s_.size() || !NameStart(static_cast<unsigned char>(s_[p_]))) return false;
        size_t start = p_;
        while (p_ < s_.size() && NameChar(static_cast<unsigned char>(s_[p_]))) ++p_;
        out.assign(s_.substr(start, p_ - start));
        // At most one colon, with something on both sides: "a:b" passes, ":b", "a:" and "a:b:c"
        // don't.
        size_t colon = out.find(':');
        if (colon != std::string::npos &&
            (colon == 0 || colon + 1 == out.size() || out.find(':', colon + 1) != std::string::npos))
            return false;
        return true;
    }

    // Comments, processing instructions and white space outside the root element.
    bool Misc() {
        for (;;) {
            SkipSpace();
            if (Starts("<!--")) {
                if (!Comment()) return false;
            } else if (Starts("<?")) {
                size_t end = s_.find("?>", p_ + 2);
                if (end == std::string_view::npos) return false;
                p_ = end + 2;
            } else {
                return true;
            }
        }
    }

    bool Comment() {
        // The first "--" must already be the end, since XML forbids it inside a comment: "<!-- a
        // -- b -->" is refused.
        size_t end = s_.find("--", p_ + 4);
        if (end == std::string_view::npos || s_.substr(end, 3) != "-->") return false;
        p_ = end + 3;
        return true;
    }

    // One reference after '&', appended to `out` as UTF-8.
    bool Reference(std::string& out) {
        size_t end = s_.find(';', p_);
        if (end == std::string_view::npos) return false;
        std::string_view ref = s_.substr(p_ + 1, end - p_ - 1);
        p_ = end + 1;
        if (ref == "amp") out += '&';
        else if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
        else if (ref.size() > 1 && ref[0] == '#') {
            bool hex = ref[1] == 'x';
            std::string_view digits = ref.substr(hex ? 2 : 1);
            // Eight digits at most keep cp from overflowing: the largest hex value is 0xFFFFFFFF,
            // which just fits 32 bits. As an example, "#x41" gives 4 * 16 + 1 = 65, 'A'.
            if (digits.empty() || digits.size() > 8) return false;
            uint32_t cp = 0;
            for (char c : digits) {
                int d = c >= '0' && c <= '9' ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
                if (d < 0) return false;
                cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            }
            bool allowed = cp == 9 || cp == 10 || cp == 13 || (cp >= 0x20 && cp <= 0xD7FF) ||
                           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
            if (!allowed) return false;
            AppendUtf8(out, cp);
        } else {
            return false;  // no DTD, so no other entity is declared
        }
        return true;
    }

    bool Prefixed(const std::string& qname, const std::vector<std::vector<std::string>>& scopes,
                  bool attribute) const {
        size_t colon = qname.find(':');
        if (colon == std::string::npos) return true;
        std::string prefix = qname.substr(0, colon);
        // "xml" is bound without a declaration; "xmlns" is accepted on attributes alone, as they
        // are what declares prefixes.
        if (prefix == "xml" || (attribute && prefix == "xmlns")) return true;
        for (const auto& scope : scopes)
            for (const auto& p : scope)
                if (p == prefix) return true;
        return false;
    }

    // One element from its '<', at `path` below the root (empty for the root); `tag` is its
    // qualified name.
    bool Element(int depth, const std::string& path, std::string& tag) {
        // The root has depth 0, so 257 nested levels pass; the limit bounds the recursion on the
        // call stack.
        if (depth > 256) return false;
        ++p_;  // '<'
        if (!ReadName(tag)) return false;
        // Attributes, with the prefixes they bind.
        std::vector<std::string> attributes, bound;
        for (;;) {
            size_t before = p_;
            SkipSpace();
            if (p_ >= s_.size()) return false;
            if (s_[p_] == '>' || Starts("/>")) break;
            // After a closing quote p_ hasn't moved if no space follows, so a="1"b="2" is refused,
            // while "/>" directly after the quote has already left the loop.
            if (p_ == before) return false;  // attributes are separated by white space
            std::string attribute, value;
            if (!ReadName(attribute)) return false;
            SkipSpace();
            if (p_ >= s_.size() || s_[p_] != '=') return false;
            ++p_;
            SkipSpace();
            if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return false;
            char quote = s_[p_++];
            while (p_ < s_.size() && s_[p_] != quote) {
                if (s_[p_] == '<') return false;
                if (s_[p_] == '&') {
                    if (!Reference(value)) return false;
                } else {
                    value += s_[p_++];
                }
            }
            if (p_ >= s_.size()) return false;
            ++p_;
            for (const auto& a : attributes)
                if (a == attribute) return false;
            attributes.push_back(attribute);
            // Only prefixed declarations are recorded: a default xmlns="..." binds no prefix, and
            // names without a colon need none.
            if (attribute.rfind("xmlns:", 0) == 0) {
                if (value.empty()) return false;
                bound.push_back(attribute.substr(6));
            }
        }
        // Pushed before the checks, so that an element may use prefixes it declares itself, as in
        // <p:a xmlns:p="u">.
        scopes_.push_back(bound);
        if (!Prefixed(tag, scopes_, false)) return false;
        for (const auto& a : attributes)
            if (!Prefixed(a, scopes_, true)) return false;
        bool empty = Starts("/>");
        p_ += empty ? 2 : 1;
        if (!empty) {
            std::string text;
            for (;;) {
                if (p_ >= s_.size()) return false;
                if (Starts("</")) break;
                if (Starts("<!--")) {
                    if (!Comment()) return false;
                } else if (Starts("<![CDATA[")) {
                    size_t end = s_.find("]]>", p_ + 9);
                    if (end == std::string_view::npos) return false;
                    // Copied as it stands, without resolving references: "&amp;" in a CDATA
                    // section stays five characters. The 9 is the length of "<![CDATA[".
                    text += s_.substr(p_ + 9, end - p_ - 9);
                    p_ = end + 3;
                } else if (Starts("<?")) {
                    size_t end = s_.find("?>", p_ + 2);
                    if (end == std::string_view::npos) return false;
                    // The plain '<' test has to come after the other markup, which starts with '<'
                    // too.
                    p_ = end + 2;
                } else if (s_[p_] == '<') {
                    std::string child;
                    // The root's tag is left out of paths: MSM below it gets "" and passes "MSM/"
                    // on, so its child security is stored as "MSM/security".
                    if (!Element(depth + 1, depth == 0 ? "" : path + tag + "/", child)) return false;
                } else if (s_[p_] == '&') {
                    if (!Reference(text)) return false;
                } else {
                    if (Starts("]]>")) return false;
                    text += s_[p_++];
                }
            }
            p_ += 2;
            std::string closing;
            if (!ReadName(closing) || closing != tag) return false;
            SkipSpace();
            if (p_ >= s_.size() || s_[p_] != '>') return false;
            ++p_;
            // try_emplace keeps an existing entry, so of repeated siblings the first one's text
            // stays. The text is the element's own, joined around its children: <a>x<b>y</b>z</a>
            // stores "xz" for a.
            if (depth > 0) texts_.try_emplace(path + tag, text);
        } else if (depth > 0) {
            texts_.try_emplace(path + tag, std::string());
        }
        scopes_.pop_back();
        return true;
    }

    std::string_view s_;
    size_t p_ = 0;
    // One list of declared prefixes for each open element, outermost first.
    std::vector<std::vector<std::string>> scopes_;
    XmlTexts texts_;
};

}  // namespace

bool ReadXml(std::string_view text, XmlTexts& texts) {
    // A new reader for each call, since Read starts from the initial position and empty state and
    // doesn't reset them.
    return XmlReader(text).Read(texts);
}

}  // namespace orv::sim
