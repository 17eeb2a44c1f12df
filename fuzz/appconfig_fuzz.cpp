// Feeds arbitrary bytes to the settings document as "appConfig.xml" and
// reads everything the program reads: the settings element, every
// attribute of it and of its children as single numbers, arrays and
// groups of every kind, the settings values; then writes the document back
// to text. Nothing may crash, hang or read out of bounds, and the text
// written must parse again.
#include "scoutra/ScoutraSettings.h"
#include "scoutra/XMLParser.h"

#include "commora/NumberText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void ReadEverything(const XMLNode& node) {
  for (pugi::xml_attribute attribute : node.Node().attributes()) {
    const char* name = attribute.name();
    for (int type = 0; type < DIGITAL_TYPE_COUNT; ++type) {
      unsigned char one[8];
      node.GetDigitalAttribute(name, type, one);
      unsigned char array[4 * 8];
      node.GetDigitalArrayAttribute(name, type, array, 4);
      int groups = node.GetDigitalGroupAttribute(name, type, nullptr, 0);
      unsigned char pairs[8 * 16];
      if (node.GetDigitalGroupAttribute(name, type, pairs, 8) > (groups < 8 ? groups : 8)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XMLParser parser;
  parser.LoadFromBuffer(data, size);
  XMLNode settings = parser.EnsureSettingsNode();
  ReadEverything(settings);
  for (const char* child : {"MonitorArea", "AlgorithmArea", "MonitorArea2", "MonitorPoint"})
    for (const XMLNode& node : settings.GetChildren(child)) ReadEverything(node);
  (void)ScoutraLocaleName(settings.GetAttribute("Language"));
  CScoutraSettings values;
  values.ReadAppConfig(parser, "/opt/vrx/");
  values.SaveAppConfig(parser, "/opt/vrx/");
  std::string text = parser.SaveToString();
  XMLParser again;
  if (!again.LoadFromBuffer(text.data(), text.size()) || again.GetSettingsNode().IsEmpty()) std::abort();
  return 0;
}
