// A small, strict XML reader: enough of XML 1.0 with namespaces to tell a well-formed profile
// from a broken one and to read the texts of its elements.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace orv::sim {

// The character data of the first element at each path below the root, by the qualified tags
// from the root's child down, joined with '/': "name", "MSM/security/authEncryption/encryption".
using XmlTexts = std::map<std::string, std::string, std::less<>>;

// True when `text` is a well-formed document; `texts` then holds its elements' texts.
bool ReadXml(std::string_view text, XmlTexts& texts);

}  // namespace orv::sim
