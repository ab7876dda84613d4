// Every JSON text of the library is written here: RapidJSON's PrettyWriter over a StringBuffer
// with its defaults (UTF-8, four blanks of indentation, no validation), and handed to the caller
// as a _strdup copy.
#pragma once

#include <string>
#include <string_view>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace orv {

using JsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

class JsonDocument {
public:
    // `expectedSize`: room for the text reserved at once (it grows as needed either way).
    explicit JsonDocument(size_t expectedSize = 0) : writer_(buffer_) {
        if (expectedSize) buffer_.Reserve(expectedSize);
    }
    JsonWriter& writer() { return writer_; }
    // The finished text as a C heap copy for the caller, or null when the copy cannot be made.
    char* Release();
    // The finished text, valid while the document lives: for a text lent to a callback.
    const char* text() const { return buffer_.GetString(); }

private:
    rapidjson::StringBuffer buffer_;
    JsonWriter writer_;
};

// A text member value: its bytes up to the first NUL, given to the writer with their length so
// that nothing else ends the text.
void WriteText(JsonWriter& w, std::string_view text);
// A member name given as a literal: its length is known, so the writer need not measure it.
template <size_t N>
void WriteKey(JsonWriter& w, const char (&key)[N]) {
    w.Key(key, static_cast<rapidjson::SizeType>(N - 1));
}
template <size_t N>
void WriteKeyText(JsonWriter& w, const char (&key)[N], std::string_view text) {
    WriteKey(w, key);
    WriteText(w, text);
}

}  // namespace orv
