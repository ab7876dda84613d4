// What every command of the tool shares: exit statuses, JSON output, texts for the terminal,
// wait notices.
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
// Lets Notice use the POSIX names on Windows too; descriptor 2 is standard error there as well.
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "cli.h"

#include "vorsk.h"

namespace orv::cli {

// ---- JSON output.

rapidjson::Value& Json::Member(const char* name) {
    // Setting a name twice replaces its value instead of adding a duplicate member. A new member
    // starts as null, with its name copied into the document. The reference is for immediate use:
    // adding another member may move the storage it points into.
    if (doc_.HasMember(name)) return doc_[name];
    doc_.AddMember(rapidjson::Value(name, doc_.GetAllocator()), rapidjson::Value(), doc_.GetAllocator());
    return doc_[name];
}

Json& Json::Set(const char* name, const char* text) {
    rapidjson::Value& v = Member(name);
    // Passing the allocator makes RapidJSON copy the text; without it the document would only
    // point at the caller's buffer.
    if (text) v.SetString(text, doc_.GetAllocator());
    else v.SetNull();
    return *this;
}

Json& Json::Set(const char* name, bool value) {
    Member(name).SetBool(value);
    return *this;
}

Json& Json::Set(const char* name, int64_t number) {
    Member(name).SetInt64(number);
    return *this;
}

Json& Json::Set(const char* name, const Json& object) { return Set(name, object.doc_); }

Json& Json::Set(const char* name, const rapidjson::Value& value) {
    // A deep copy, since plain RapidJSON assignment moves and would empty its source. The source
    // document may be destroyed afterwards.
    Member(name).CopyFrom(value, doc_.GetAllocator());
    return *this;
}

Json& Json::SetDocument(const char* name, const char* text) {
    // Parsing with doc_'s allocator puts the nodes in the same pool as the rest of the document,
    // so the move below needs no copy and the value outlives `parsed`.
    rapidjson::Document parsed(&doc_.GetAllocator());
    if (text) parsed.Parse(text);
    rapidjson::Value& v = Member(name);
    if (text && !parsed.HasParseError()) v = std::move(static_cast<rapidjson::Value&>(parsed));
    else v.SetNull();
    return *this;
}

Json& Json::Append(const char* name, const Json& object) {
    rapidjson::Value& v = Member(name);
    // A member that holds something other than an array, including the null Member has just made,
    // is replaced by an empty array.
    if (!v.IsArray()) v.SetArray();
    v.PushBack(rapidjson::Value(object.doc_, doc_.GetAllocator()), doc_.GetAllocator());
    return *this;
}

void PrintJson(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    std::printf("%s\n", buffer.GetString());
}

void Json::Print() const { PrintJson(doc_); }

void Json::PrintLine() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc_.Accept(writer);
    std::printf("%s\n", buffer.GetString());
    // Without the flush, a reader on a pipe would get the line only when the buffer fills or the
    // program ends.
    std::fflush(stdout);
}

// ---- Outcomes.

namespace {

// A library's last error document, released with `release`.
LastError ParseLastError(char* json, OrvStatus (ORV_CALL* release)(char*)) {
    LastError e;
    if (!json) return e;
    rapidjson::Document doc;
    doc.Parse(json);
    // Parse has copied what it needs, so the buffer is released here, before the checks, and each
    // later return is free of it.
    release(json);
    if (doc.HasParseError() || !doc.IsObject()) return e;
    auto text = [&](const char* key) {
        return doc.HasMember(key) && doc[key].IsString() ? std::string(doc[key].GetString()) : std::string();
    };
    // A missing, negative or non-integer value, or one above 32 bits, reads as 0.
    auto number = [&](const char* key) { return doc.HasMember(key) && doc[key].IsUint() ? doc[key].GetUint() : 0u; };
    e.found = true;
    e.exportName = text("export");
    e.call = text("call");
    e.message = text("message");
    e.result = number("result");
    e.reason = number("reason");
    return e;
}

}  // namespace

LastError ReadLastError() {
    char* json = nullptr;
    if (OrvGetLastErrorJSONInfo(&json) != ORV_STATUS_SUCCESS) return {};
    return ParseLastError(json, OrvFreeWirelessJsonBuffer);
}

LastError ReadGpioLastError() {
    char* json = nullptr;
    if (VorskGetLastErrorJSONInfo(&json) != ORV_STATUS_SUCCESS) return {};
    return ParseLastError(json, VorskFreeJsonBuffer);
}

// Must run on the thread that made the failed call, before another library call there can change
// the last error it reads.
int Exit(OrvStatus status, const char* what) {
    if (status == ORV_STATUS_SUCCESS) return kSuccess;
    std::fprintf(stderr, "orv: %s: %s\n", what, StatusName(status));
    // A command calls the exports of one library: its thread has a last error of that one only.
    LastError e = ReadLastError();
    if (!e.found) e = ReadGpioLastError();
    if (e.found && !e.message.empty()) {
        if (e.call.empty()) std::fprintf(stderr, "orv: %s\n", Printable(e.message.c_str()).c_str());
        else std::fprintf(stderr, "orv: %s: %s\n", Printable(e.call.c_str()).c_str(), Printable(e.message.c_str()).c_str());
    }
    constexpr uint32_t kErrorTimeout = 1460;  // ERROR_TIMEOUT: the library's wait ran out
    constexpr uint32_t kTimeoutHresult = 0x800705B4;  // HRESULT_FROM_WIN32(ERROR_TIMEOUT), Vorsk's
    // The status is tested first, so NOT_FOUND gives kNotFound even if the last error holds a
    // timeout code.
    if (status == ORV_STATUS_NOT_FOUND) return kNotFound;
    if (e.found && (e.result == kErrorTimeout || e.result == kTimeoutHresult)) return kTimedOut;
    return kFailure;
}

int PrintDocument(OrvStatus status, char* json, const char* what) {
    // A document is printed even when the status is a failure. The buffer is then released with
    // Orv_wireless's function, so the caller must not use it again.
    if (json) std::printf("%s\n", json);
    OrvFreeWirelessJsonBuffer(json);
    return Exit(status, what);
}

int Done(bool json, const Json& result) {
    if (json) result.Print();
    return kSuccess;
}

// ---- Texts for the terminal.

std::string Printable(const char* text, const char* absent) {
    if (!text) return absent;
    std::string out;
    for (const char* p = text; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        // At the last character this reads the terminating zero, which is outside the C1 range, so
        // a lone 0xC2 at the end is kept as it is.
        auto next = static_cast<unsigned char>(p[1]);
        bool c1 = c == 0xC2 && next >= 0x80 && next <= 0x9F;  // U+0080..U+009F
        if (c == '\\' || c < 0x20 || c == 0x7F || c1) {
            char hex[16];
            // A C1 character is two bytes, so both are escaped and the extra ++p skips the second:
            // C2 9B becomes \xC2\x9B.
            if (c1) std::snprintf(hex, sizeof hex, "\\x%02X\\x%02X", c, next), ++p;
            else std::snprintf(hex, sizeof hex, "\\x%02X", c);
            // A backslash is doubled, so a name that really contains the characters \x1B cannot be
            // mistaken for an escaped control byte.
            out += c == '\\' ? "\\\\" : hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

// The columns a character takes on a terminal (as wcwidth gives them, for the characters a
// name is likely to hold): combining marks and zero-width characters none, East Asian wide and
// fullwidth characters and emoji two, others one.
size_t Columns(char32_t c) {
    struct Range { char32_t first, last; };
    static constexpr Range kNone[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
        {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
        {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
    };
    static constexpr Range kTwo[] = {
        {0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x2E80, 0x303E}, {0x3041, 0x33FF},
        {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3},
        {0xF900, 0xFAFF}, {0xFE10, 0xFE19}, {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
        {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
    };
    for (const Range& r : kNone)
        if (c >= r.first && c <= r.last) return 0;
    for (const Range& r : kTwo)
        if (c >= r.first && c <= r.last) return 2;
    return 1;
}

// The columns a text takes; a byte that starts no well-formed UTF-8 sequence takes one (a
// terminal shows a replacement character for it).
size_t DisplayWidth(const std::string& text) {
    size_t width = 0;
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the sequence length: 0xC3 gives 2, 0xE4 gives 3,
        // 0xF0 gives 4. A stray continuation byte such as 0x80 gives 0 and is invalid.
        size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        // A sequence cut off by the end of the text is refused here, before the loop could read
        // past it.
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E4 B8 AD goes from 0x4 to 0x138 to 0x4E2D,
            // which Columns counts as two.
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            width += 1;
            // Only one byte is skipped, so a good character right after a broken sequence is still
            // recognized.
            i += 1;
            continue;
        }
        width += Columns(c);
        i += length;
    }
    return width;
}

}  // namespace

std::string PrintablePadded(const char* text, size_t columns, const char* absent) {
    std::string out = Printable(text, absent);
    // The width is taken after escaping, so an escape counts as the characters shown. Two wide
    // characters are six bytes but four columns, and get six spaces in a field of ten. Longer text
    // is not cut.
    size_t width = DisplayWidth(out);
    if (width < columns) out.append(columns - width, ' ');
    return out;
}

// ---- Waits.

void Notice(const std::string& line) {
    if (!isatty(STDERR_FILENO)) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void ShowWait(const std::string& what, uint32_t timeoutMs) {
    char limit[48];
    // This value must be tested first: it is not a multiple of 1000 and would otherwise be shown
    // as a limit in ms. 30000 gives "up to 30 s", 1500 gives "up to 1500 ms".
    if (timeoutMs == 0xFFFFFFFFu) std::snprintf(limit, sizeof limit, "without a time limit");
    else if (timeoutMs % 1000 == 0) std::snprintf(limit, sizeof limit, "up to %u s", timeoutMs / 1000);
    else std::snprintf(limit, sizeof limit, "up to %u ms", timeoutMs);
    Notice(std::string("orv: waiting ") + limit + " for " + what + " (Ctrl-C stops)");
}

bool Milliseconds(const std::string& text, uint32_t& out) {
    // Ten digits are enough for 4294967295, and even 9999999999 fits in 64 bits, so the sum cannot
    // overflow. Leading zeros count toward the ten.
    if (text.empty() || text.size() > 10) return false;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    // On a false return `out` keeps its old value.
    if (n > UINT32_MAX) return false;
    out = static_cast<uint32_t>(n);
    return true;
}

}  // namespace orv::cli
