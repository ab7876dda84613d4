/*
 * Copies finished JSON to the heap and writes text values.
 */
#include "json.h"

#include "platform/win32.h"

namespace orv {

// The copy outlives the document; release it with free(). Null when allocation fails.
char* JsonDocument::Release() { return _strdup(buffer_.GetString()); }

void WriteText(JsonWriter& w, std::string_view text) {
    // Without a NUL, find gives npos and substr keeps everything.
    text = text.substr(0, text.find('\0'));
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}


}  // namespace orv
