/*
 * Reads and edits a pugixml document with element and attribute names compared in any letter case,
 * which pugixml's own lookups do not do. XMLParser owns the document and the modified flag; an
 * XMLNode is a light handle on one pugixml node with a pointer back to its parser, used to raise
 * that flag. Nodes therefore depend on their parser staying alive, and loading a new document
 * leaves earlier ones dangling. The typed reads fetch the attribute's text first and then leave
 * the number parsing to commora.
 */
#include "scoutra/XMLParser.h"

#include "commora/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace {

// The type test passes over comments and text, whose empty names would otherwise match an empty or
// null name.
pugi::xml_node FindChild(pugi::xml_node parent, const char* name) {
  for (pugi::xml_node child : parent.children())
    if (child.type() == pugi::node_element && XMLNamesEqual(child.name(), name)) return child;
  return pugi::xml_node();
}

}  // namespace

bool XMLNamesEqual(const char* a, const char* b) {
  a = a ? a : "";
  b = b ? b : "";
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // True only when both texts ended together: "ab" against "abc" stops with the terminator facing
  // 'c'.
  return *a == *b;
}

int XMLParser::LoadFromBuffer(const void* data, size_t size) {
  // Reset comes first, so null or empty input leaves an empty document instead of the previous
  // one.
  m_document.reset();
  if (!data || size == 0) return 0;
  return m_document.load_buffer(data, size) ? 1 : 0;
}

std::string XMLParser::SaveToString() const {
  std::ostringstream out;
  m_document.save(out, "\t");
  return out.str();
}

XMLNode XMLParser::GetSettingsNode() { return XMLNode(FindChild(m_document, "AppConfig"), this); }

XMLNode XMLParser::EnsureSettingsNode() {
  XMLNode node = GetSettingsNode();
  if (!node.IsEmpty()) return node;
  SetModified();
  return XMLNode(m_document.append_child("AppConfig"), this);
}

pugi::xml_attribute XMLNode::FindAttribute(const char* name) const {
  if (!m_node || !name) return pugi::xml_attribute();
  for (pugi::xml_attribute attribute : m_node.attributes())
    if (XMLNamesEqual(attribute.name(), name)) return attribute;
  return pugi::xml_attribute();
}

const char* XMLNode::GetAttribute(const char* name) const {
  pugi::xml_attribute attribute = FindAttribute(name);
  return attribute ? attribute.value() : nullptr;
}

int XMLNode::SetAttribute(const char* name, const char* value) {
  if (!m_node || !name) return 1;
  pugi::xml_attribute attribute = FindAttribute(name);
  if (!attribute) {
    // An attribute is added to elements only; on the document node itself nothing is written, and
    // the result is still 1.
    if (m_node.type() != pugi::node_element) return 1;
    attribute = m_node.append_attribute(name);
  }
  // The comparison ignores case, so "CHS" over "chs" keeps the old text. A just appended attribute
  // has an empty value, so setting it to "" also stops here.
  if (!value || XMLNamesEqual(attribute.value(), value)) return 1;
  attribute.set_value(value);
  if (m_parser) m_parser->SetModified();
  return 1;
}

bool XMLNode::CompactValue(const char* name, std::string* value) const {
  const char* text = GetAttribute(name);
  if (!text || !*text) return false;
  value->assign(text);
  // Blanks go everywhere, even within a number: "1 0,2" becomes "10,2". A text of blanks alone
  // ends up empty but still returns true.
  value->erase(std::remove_if(value->begin(), value->end(), [](char c) { return c == ' ' || c == '\t'; }),
               value->end());
  return true;
}

int XMLNode::GetDigitalAttribute(const char* name, int type, void* out) const {
  const char* text = GetAttribute(name);
  if (!text || !*text || !out) return 0;
  return DigtalStringToValueA(text, -1, type, out);
}

int XMLNode::GetDigitalArrayAttribute(const char* name, int type, void* out, int count) const {
  std::string value;
  // type is range-checked before it indexes gDigitalTypeSize below.
  if (!out || count <= 0 || type < 0 || type >= DIGITAL_TYPE_COUNT || !CompactValue(name, &value)) return 0;
  // Read into scratch first: a wrong count leaves out alone.
  std::vector<unsigned char> scratch(static_cast<size_t>(gDigitalTypeSize[type]) * static_cast<size_t>(count));
  // All or nothing: "1,2,3" read with a count of 2 fails instead of giving the first two numbers.
  if (ParseDigitalArrayValueA(value.c_str(), -1, ',', type, scratch.data(), count) != count) return 0;
  std::memcpy(out, scratch.data(), scratch.size());
  return 1;
}

int XMLNode::GetDigitalGroupAttribute(const char* name, int type, void* out, int maxGroups) const {
  std::string value;
  if (!CompactValue(name, &value) || type < 0 || type >= DIGITAL_TYPE_COUNT) return 0;
  const size_t pairSize = 2 * static_cast<size_t>(gDigitalTypeSize[type]);
  // Room for two values of up to 8 bytes each; a wider number type would need a larger buffer.
  unsigned char pair[16];
  int groups = 0;
  size_t from = 0;
  // With <= an empty piece after a final ';' is still looked at; the last piece sets from to size
  // + 1, which ends the loop.
  while (from <= value.size()) {
    size_t to = value.find(';', from);
    if (to == std::string::npos) to = value.size();
    // In "10,20;30;40,50" the middle piece yields one number and is skipped, so 40,50 is stored
    // directly behind 10,20 and the result is 2.
    if (ParseDigitalArrayValueA(value.c_str() + from, static_cast<int>(to - from), ',', type, pair, 2) == 2) {
      if (out) {
        // Checked only when storing, so a null out counts every pair whatever maxGroups says.
        if (groups >= maxGroups) break;
        std::memcpy(static_cast<unsigned char*>(out) + pairSize * static_cast<size_t>(groups), pair, pairSize);
      }
      ++groups;
    }
    from = to + 1;
  }
  return groups;
}

std::vector<XMLNode> XMLNode::GetChildren(const char* name) const {
  std::vector<XMLNode> children;
  if (!m_node) return children;
  for (pugi::xml_node child : m_node.children())
    if (child.type() == pugi::node_element && XMLNamesEqual(child.name(), name)) children.emplace_back(child, m_parser);
  return children;
}

XMLNode XMLNode::AddChild(const char* name) {
  if (!m_node || !name) return XMLNode();
  XMLNode child(m_node.append_child(name), m_parser);
  if (m_parser) m_parser->SetModified();
  return child;
}

int XMLNode::RemoveChildren(const char* name) {
  int removed = 0;
  // GetChildren returns a finished list, so removing nodes does not disturb the walk. Other
  // handles on a removed element must not be used afterwards.
  for (XMLNode child : GetChildren(name)) removed += m_node.remove_child(child.m_node) ? 1 : 0;
  if (removed && m_parser) m_parser->SetModified();
  return removed;
}
