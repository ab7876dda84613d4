/*
 * Reads JSON text into a tree of JsonValue by recursive descent and, on failure, tells the line,
 * the path and the reason. ParseJson clears the result and runs a Reader once; Value picks a
 * method by the next character, and Array and Object call Value again for what they contain. These
 * methods share one cursor, one line counter and a stack of steps leading to the current value.
 * The first failure ends the reading: each method returns false at once and leaves the stack as it
 * is, because the path has already been built from it. The path helpers at the end make names fit
 * to print.
 */
#include "sim/scenario/json_reader.h"

#include <cstdio>
#include <unordered_set>

#include "sim/core/encoding.h"

namespace orv::sim {

// A linear search that does not check the kind: a value the reader filled as something other than
// an object has no members and gives null. The pointer leads into the member list, so adding
// members can invalidate it.
const JsonValue* JsonValue::Find(std::string_view key) const {
    for (const auto& [name, value] : members)
        if (name == key) return &value;
    return nullptr;
}

namespace {

// Good for one document, since the cursor, line and steps are never reset. It holds only a view of
// the text, which must outlive it.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool Document(JsonValue& out, JsonError& error) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a UTF-8 byte-order mark
        if (!Value(out, 0)) return Fail(error);
        Skip();
        // Only white space may follow the value. The steps are all popped by now, so the message
        // is set directly and the path stays empty.
        if (pos_ != text_.size()) {
            message_ = "unexpected text after the document";
            return Fail(error);
        }
        return true;
    }

private:
    // One step of the path to the value being read: a member's key or an element's index.
    struct Step {
        // Points at the key held by the running Object call, so it is valid only until that call
        // returns.
        const std::string* key;  // null for an array element
        size_t index;
    };

    // The line is the one the cursor stopped on, which can be later than the line where the
    // enclosing value began.
    bool Fail(JsonError& error) {
        error.line = line_;
        error.path = std::move(path_);
        error.message = message_;
        return false;
    }
    // Records the message and where it arose; the path is built only here, on failure.
    bool Error(const char* message) {
        message_ = message;
        path_.clear();
        // This must happen before the callers return, as the keys the steps point to end with
        // them. For {"a":[1,x]} the steps are the key a and index 1, which give the path a[1].
        for (const Step& step : steps_) {
            path_ = step.key ? MemberPath(path_, *step.key) : ItemPath(std::move(path_), step.index);
        }
        return false;
    }
    void Skip() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            // The only place that counts lines. That suffices because a raw line break inside a
            // string is refused as a control character.
            if (c == '\n') ++line_;
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
            ++pos_;
        }
    }
    bool Literal(std::string_view word) {
        // What follows the word is not examined: in [nullx] the literal is accepted, and Array
        // then refuses the x where it expects a comma or bracket.
        if (text_.substr(pos_, word.size()) != word) return Error("unknown literal");
        pos_ += word.size();
        return true;
    }
    bool Value(JsonValue& out, int depth) {
        // Bounds the recursion and with it the use of the stack. The document's own value has
        // depth 0, so a value inside 64 containers is still read and one inside 65 is refused.
        if (depth > 64) return Error("nesting too deep");
        Skip();
        if (pos_ >= text_.size()) return Error("unexpected end of file");
        // Taken after the white space is skipped, so it is the line of the value's first
        // character.
        out.line = line_;
        char c = text_[pos_];
        switch (c) {
        case '{': return Object(out, depth);
        case '[': return Array(out, depth);
        case '"': out.kind = JsonValue::Kind::String; return String(out.text);
        case 't': out.kind = JsonValue::Kind::Bool; out.boolean = true; return Literal("true");
        case 'f': out.kind = JsonValue::Kind::Bool; out.boolean = false; return Literal("false");
        case 'n': out.kind = JsonValue::Kind::Null; return Literal("null");
        default:
            if (c == '-' || (c >= '0' && c <= '9')) return Number(out);
            return Error("unexpected character");
        }
    }
    // Checks the form only and keeps the number's text as written, so nothing is rounded or
    // overflows here; conversion is left to whoever uses the value.
    bool Number(JsonValue& out) {
        out.kind = JsonValue::Kind::Number;
        size_t start = pos_;
        if (text_[pos_] == '-') ++pos_;
        // Tells whether at least one digit was there, which is what refuses "-", "1." and "1e".
        auto digits = [&] {
            size_t s = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            return pos_ > s;
        };
        size_t first = pos_;
        if (!digits()) return Error("malformed number");
        // Measured from after the sign, so "0" and "-0.5" pass while "01" and "-01" do not.
        if (pos_ - first > 1 && text_[first] == '0') return Error("malformed number (leading zero)");
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (!digits()) return Error("malformed number");
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (!digits()) return Error("malformed number");
        }
        out.text.assign(text_.substr(start, pos_ - start));
        return true;
    }
    bool Hex4(uint32_t& v) {
        if (pos_ + 4 > text_.size()) return Error("malformed \\u escape");
        v = 0;
        for (int i = 0; i < 4; ++i) {
            int d = HexDigit(text_[pos_++]);
            if (d < 0) return Error("malformed \\u escape");
            v = v << 4 | static_cast<uint32_t>(d);
        }
        return true;
    }
    // Expects the cursor on the opening quote and leaves it after the closing one. Bytes from 0x80
    // up are copied as they stand.
    bool String(std::string& s) {
        ++pos_;  // opening quote
        s.clear();
        while (true) {
            if (pos_ >= text_.size()) return Error("unterminated string");
            // Unsigned, so that bytes of a multi-byte character are not negative and taken for
            // control characters below.
            unsigned char c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"') return true;
            if (c < 0x20) return Error("control character in string");
            if (c != '\\') {
                s += static_cast<char>(c);
                continue;
            }
            if (pos_ >= text_.size()) return Error("unterminated string");
            char e = text_[pos_++];
            switch (e) {
            case '"': s += '"'; break;
            case '\\': s += '\\'; break;
            case '/': s += '/'; break;
            case 'b': s += '\b'; break;
            case 'f': s += '\f'; break;
            case 'n': s += '\n'; break;
            case 'r': s += '\r'; break;
            case 't': s += '\t'; break;
            case 'u': {
                uint32_t cp = 0;
                if (!Hex4(cp)) return false;
                if (cp >= 0xD800 && cp < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
                    // When the second escape is not a low surrogate, the cursor goes back so that
                    // the loop reads it as a character of its own.
                    size_t save = pos_;
                    pos_ += 2;
                    uint32_t low = 0;
                    if (!Hex4(low)) return false;
                    if (low >= 0xDC00 && low < 0xE000)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else
                        pos_ = save;
                }
                AppendUtf8(s, cp);
                break;
            }
            default: return Error("unknown escape in string");
            }
        }
    }
    bool Array(JsonValue& out, int depth) {
        out.kind = JsonValue::Kind::Array;
        ++pos_;
        Skip();
        if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            return true;
        }
        while (true) {
            out.items.emplace_back();
            steps_.push_back({nullptr, out.items.size() - 1});
            // The element is read in place. The reference stays good because the nested call
            // changes only that element, not this list. After a comma a value is required, so [1,]
            // fails here on the bracket.
            if (!Value(out.items.back(), depth + 1)) return false;
            steps_.pop_back();
            Skip();
            if (pos_ >= text_.size()) return Error("unterminated array");
            char c = text_[pos_++];
            if (c == ']') return true;
            if (c != ',') return Error("expected ',' or ']'");
        }
    }
    bool Object(JsonValue& out, int depth) {
        out.kind = JsonValue::Kind::Object;
        ++pos_;
        Skip();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            return true;
        }
        // A small object is searched for a duplicate directly; a large one keeps a set of its keys,
        // so that reading it stays linear.
        constexpr size_t kSearched = 16;
        std::unordered_set<std::string> keys;
        while (true) {
            Skip();
            if (pos_ >= text_.size() || text_[pos_] != '"') return Error("expected a member name");
            std::string key;
            // Read before its step is pushed, so an error within the name is reported at the
            // enclosing object.
            if (!String(key)) return false;
            steps_.push_back({&key, 0});
            bool duplicate;
            if (out.members.size() < kSearched) {
                duplicate = out.Find(key) != nullptr;
            } else {
                // Runs once, at the 17th member, when the 16 names read so far are put in the set;
                // from then on the set is not empty and each new name is only inserted.
                if (keys.empty())
                    for (const JsonMember& m : out.members) keys.insert(m.first);
                duplicate = !keys.insert(key).second;
            }
            if (duplicate) return Error("duplicate member name");
            Skip();
            if (pos_ >= text_.size() || text_[pos_] != ':') return Error("expected ':'");
            ++pos_;
            JsonValue value;
            if (!Value(value, depth + 1)) return false;
            // The step must go before the key is moved away in the next line, since it points at
            // that key.
            steps_.pop_back();
            out.members.push_back({std::move(key), std::move(value)});
            Skip();
            if (pos_ >= text_.size()) return Error("unterminated object");
            char c = text_[pos_++];
            if (c == '}') return true;
            if (c != ',') return Error("expected ',' or '}'");
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    std::vector<Step> steps_;
    std::string message_;
    std::string path_;
};

}  // namespace

// Makes a name printable on one line, without adding quotation marks. Control bytes become
// escapes, a line break for example \x0A, and the backslash is escaped too, so that such an escape
// cannot be confused with the same characters in the name itself.
std::string QuotedName(std::string_view name) {
    constexpr size_t kMost = 80;
    bool cut = name.size() > kMost;
    if (cut) {
        // The byte at the cut is tested: if it continues a character, the cut moves back to that
        // character's first byte. A three-byte character at bytes 79 to 81 is thus dropped whole.
        size_t end = kMost;  // not inside a UTF-8 sequence
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
        name = name.substr(0, end);
    }
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return cut ? out + "..." : out;
}

// A member of the root gets no leading dot.
std::string MemberPath(const std::string& path, std::string_view key) {
    return path.empty() ? QuotedName(key) : path + "." + QuotedName(key);
}

std::string ItemPath(std::string path, size_t index) {
    // Appended piece by piece: GCC 12 takes "[" + std::string&& for an overlapping copy when it
    // inlines it (a false -Wrestrict warning).
    path += '[';
    path += std::to_string(index);
    path += ']';
    return path;
}

// Clearing the result first keeps a reused value from collecting members of two documents. On
// failure it can hold the part read so far, and the error is written only then.
bool ParseJson(std::string_view text, JsonValue& out, JsonError& error) {
    out = JsonValue{};
    return Reader(text).Document(out, error);
}

}  // namespace orv::sim
