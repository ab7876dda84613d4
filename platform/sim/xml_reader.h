// A small, strict XML reader: enough of XML 1.0 with namespaces to tell a well-formed profile
// from a broken one and to read the text of the root's `name` child.
#pragma once

#include <string>
#include <string_view>

namespace orv::sim {

// True when `text` is a well-formed document; `hasName` then says whether the root has a child
// element named "name", and `name` is the text of the first one.
bool ReadXml(std::string_view text, std::string& name, bool& hasName);

}  // namespace orv::sim
