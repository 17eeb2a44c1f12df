// The settings document "appConfig.xml" over pugixml, and a thin node
// wrapper with the case rules the settings rely on.
//
// Names of elements and attributes match ignoring ASCII case, first match
// wins. XMLParser keeps the document and a modified flag that tells whether
// it must be written back; the flag is set by real changes only: a new
// value that differs from the old one other than in letter case, a new
// child element, the removal of at least one child. A new empty attribute
// alone does not set it.
//
// No Qt here, so the fuzz build compiles it as it stands. Threads: one
// thread at a time (the GUI thread).
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <vector>

class XMLNode;

class XMLParser {
public:
  XMLParser() = default;
  virtual ~XMLParser() = default;
  XMLParser(const XMLParser&) = delete;
  XMLParser& operator=(const XMLParser&) = delete;

  // Parses bytes (encoding detected) into the document, replacing it. On a
  // parse error the document holds what pugixml kept. 1 when they parsed.
  int LoadFromBuffer(const void* data, size_t size);
  // The document as saved: an XML declaration of version 1.0 when it has
  // none, tab indentation.
  std::string SaveToString() const;

  int IsModified() const { return m_modified; }
  void SetModified() { m_modified = 1; }
  pugi::xml_document& Document() { return m_document; }

  // The first child of the document named "AppConfig" (any case); an empty
  // node when there is none.
  XMLNode GetSettingsNode();
  // The same, appended (and the flag set) when missing.
  XMLNode EnsureSettingsNode();

private:
  pugi::xml_document m_document;
  int m_modified = 0;
};

class XMLNode {
public:
  XMLNode() = default;
  XMLNode(pugi::xml_node node, XMLParser* parser) : m_node(node), m_parser(parser) {}
  virtual ~XMLNode() = default;

  bool IsEmpty() const { return !m_node; }
  pugi::xml_node Node() const { return m_node; }

  // The value of attribute name, null when the node or attribute is missing.
  const char* GetAttribute(const char* name) const;
  // Sets attribute name to value (see the class comment). A missing
  // attribute is appended first; a null value only makes sure it exists.
  // Returns 1.
  int SetAttribute(const char* name, const char* value);
  // One number of the typed kind (commora's eDIGITAL_TYPE) from a present,
  // non-empty attribute. 1 when it read; out unchanged otherwise.
  int GetDigitalAttribute(const char* name, int type, void* out) const;
  // Exactly count numbers separated by ',' (blanks removed first) into out.
  // Nonzero only when the attribute holds exactly count numbers.
  int GetDigitalArrayAttribute(const char* name, int type, void* out, int count) const;
  // Groups separated by ';' of numbers separated by ','; a group counts only
  // when it holds exactly two numbers. Stores the counted groups' pairs one
  // after the other into out (null: count only), at most maxGroups of them.
  // Returns the number of counted groups.
  int GetDigitalGroupAttribute(const char* name, int type, void* out, int maxGroups) const;

  // Children named name (any case), in document order.
  std::vector<XMLNode> GetChildren(const char* name) const;
  // Appends a child element; sets the flag.
  XMLNode AddChild(const char* name);
  // Removes every child named name (any case); sets the flag when one went.
  // Returns how many went.
  int RemoveChildren(const char* name);

private:
  pugi::xml_attribute FindAttribute(const char* name) const;
  // The attribute's value without blanks, false when missing or empty.
  bool CompactValue(const char* name, std::string* value) const;

  pugi::xml_node m_node;
  XMLParser* m_parser = nullptr;
};

// ASCII case-insensitive equality of two texts (null equals "").
bool XMLNamesEqual(const char* a, const char* b);
