// A small JSON reader for scenario files: keeps the line of every value so that errors can
// name it, keeps members in file order, and rejects duplicate keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::sim {

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    int line = 0;
    const std::string* file = nullptr;  // where it was read, when that is not the only file
    bool boolean = false;
    std::string text;  // a string's UTF-8 bytes, or a number's literal text
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;

    const JsonValue* Find(std::string_view key) const;
};

struct JsonMember {
    std::string first;  // the key
    JsonValue second;
};

struct JsonError {
    int line = 0;
    std::string path;  // the member where it went wrong, as "wlan.interfaces[0]"; empty: the root
    std::string message;
};

// Parses one JSON document (RFC 8259, after an optional UTF-8 byte-order mark). On failure
// returns false and fills `error`.
bool ParseJson(std::string_view text, JsonValue& out, JsonError& error);

// A name as error messages quote it: at most its first 80 bytes (then "..."), control bytes,
// backslash and DEL written as \xNN escapes.
std::string QuotedName(std::string_view name);

// A member path with one more step: `path.key`, or `key` at the root.
std::string MemberPath(const std::string& path, std::string_view key);
// The path of item `index` of the array at `path`: "path[index]".
std::string ItemPath(std::string path, size_t index);

}  // namespace orv::sim
