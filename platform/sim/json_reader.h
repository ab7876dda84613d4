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
    std::string message;
};

// Parses one JSON document. On failure returns false and fills `error`.
bool ParseJson(std::string_view text, JsonValue& out, JsonError& error);

}  // namespace orv::sim
