/*
 * Checks the settings document through its public calls, on small XML texts written into each
 * test. Doc loads a text and hands out the settings node; the tests then compare what is read
 * back, what failed reads leave in the output, and whether the modified flag rose. That flag is
 * not lowered again within a test, so a check that it stays 0 has to come before the first real
 * change or use a fresh Doc.
 */
#include "scoutra/XMLParser.h"

#include "commora/NumberText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A parser holding text, its flag cleared.
struct Doc {
  // Kept as a member because the nodes from Settings() point into it: they are usable only while
  // their Doc lives.
  XMLParser parser;
  explicit Doc(const std::string& text) { parser.LoadFromBuffer(text.data(), text.size()); }
  XMLNode Settings() { return parser.GetSettingsNode(); }
};

// Points and points are two attributes to XML but one name here, so the earlier value "1,2" is the
// one found. The two spellings of the area element likewise count as the same name.
TEST(XMLParser, NamesMatchIgnoringCaseFirstMatchWins) {
  Doc doc(R"(<appconfig Points="1,2" points="3,4"><MONITORAREA Points="10,20"/><monitorArea/><Other/></appconfig>)");
  XMLNode settings = doc.Settings();
  ASSERT_FALSE(settings.IsEmpty());
  EXPECT_STREQ(settings.GetAttribute("POINTS"), "1,2");
  EXPECT_EQ(settings.GetChildren("MonitorArea").size(), 2u);
  EXPECT_STREQ(settings.GetChildren("MonitorArea")[0].GetAttribute("points"), "10,20");
  EXPECT_EQ(settings.GetAttribute("Missing"), nullptr);
  EXPECT_EQ(doc.parser.IsModified(), 0);
}

TEST(XMLParser, WithoutTheSettingsElementEveryReadYieldsNothing) {
  Doc doc("<Other SaveData=\"1\"/>");
  XMLNode settings = doc.Settings();
  EXPECT_TRUE(settings.IsEmpty());
  EXPECT_EQ(settings.GetAttribute("SaveData"), nullptr);
  // Starts at 5 so that a failed read that wrote anything, even 0, would show.
  int value = 5;
  EXPECT_EQ(settings.GetDigitalAttribute("SaveData", DIGITAL_INT, &value), 0);
  EXPECT_EQ(value, 5);
  // The result is 1 even on an empty node, so the flag on the next line is what shows that nothing
  // was written.
  EXPECT_EQ(settings.SetAttribute("SaveData", "1"), 1);
  EXPECT_EQ(doc.parser.IsModified(), 0);
  // The new element is appended beside Other at the top level of the document.
  EXPECT_FALSE(doc.parser.EnsureSettingsNode().IsEmpty());
  EXPECT_EQ(doc.parser.IsModified(), 1) << "the element had to be made";
}

TEST(XMLParser, SetAttributeMarksRealChangesOnly) {
  const struct {
    const char* before;  // attributes of AppConfig
    const char* name;
    const char* value;
    const char* after;   // the value read back (null: none)
    int modified;
  } cases[] = {
      {R"(Language="chs")", "Language", "CHS", "chs", 0},    // only the case differs
      {R"(SaveData="0")", "savedata", "1", "1", 1},
      {R"(SaveData="0")", "SaveData", "0", "0", 0},
      {"", "SaveData", "", "", 0},                            // a new empty attribute alone
      {"", "SaveData", nullptr, "", 0},                       // made sure to exist
      {"", "SaveData", "0", "0", 1},
      {R"(A="x")", "A", nullptr, "x", 0},
  };
  for (const auto& c : cases) {
    // A new document for each case, so its flag starts at 0. An empty before gives an AppConfig
    // without attributes.
    Doc doc(std::string("<AppConfig ") + c.before + "/>");
    XMLNode settings = doc.Settings();
    EXPECT_EQ(settings.SetAttribute(c.name, c.value), 1);
    EXPECT_STREQ(settings.GetAttribute(c.name), c.after) << c.before << " " << c.name;
    EXPECT_EQ(doc.parser.IsModified(), c.modified) << c.before << " " << c.name;
  }
}

TEST(XMLParser, ArraysNeedExactlyTheirCount) {
  Doc doc(R"(<AppConfig Size=" 1, 2" Three="1,2,3" Bad="1,x" Empty=""/>)");
  XMLNode settings = doc.Settings();
  // The -1 values are markers: they tell an untouched output from one that was written.
  int values[3] = {-1, -1, -1};
  EXPECT_NE(settings.GetDigitalArrayAttribute("Size", DIGITAL_INT, values, 2), 0);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 2);
  int three[3] = {-1, -1, -1};
  // Two numbers where three are wanted; the case with "Three" below is the reverse, a surplus
  // number.
  EXPECT_EQ(settings.GetDigitalArrayAttribute("Size", DIGITAL_INT, three, 3), 0);
  EXPECT_EQ(three[0], -1) << "a failed read leaves the output alone";
  EXPECT_EQ(settings.GetDigitalArrayAttribute("Three", DIGITAL_INT, values, 2), 0);
  EXPECT_EQ(settings.GetDigitalArrayAttribute("Bad", DIGITAL_INT, values, 2), 0);
  EXPECT_EQ(settings.GetDigitalArrayAttribute("Empty", DIGITAL_INT, values, 2), 0);
  EXPECT_EQ(settings.GetDigitalArrayAttribute("Missing", DIGITAL_INT, values, 2), 0);
  EXPECT_EQ(settings.GetDigitalArrayAttribute("Size", DIGITAL_INT, nullptr, 2), 0);
}

TEST(XMLParser, GroupsCountOnlyPairs) {
  // Position splits into "1.5,90", "2,-45.5", "x,1" and an empty piece, of which the first two are
  // pairs. None is three empty pieces.
  Doc doc(R"(<AppConfig><MonitorArea Points="10,20;30;40,50" Position=" 1.5 , 90 ; 2,-45.5;x,1;" None=";;"/></AppConfig>)");
  XMLNode area = doc.Settings().GetChildren("monitorarea")[0];
  // A null output counts without a limit, so the 0 for maxGroups does not matter; a caller can
  // size its buffer this way.
  ASSERT_EQ(area.GetDigitalGroupAttribute("Points", DIGITAL_INT, nullptr, 0), 2);
  int points[4] = {};
  ASSERT_EQ(area.GetDigitalGroupAttribute("Points", DIGITAL_INT, points, 2), 2);
  EXPECT_EQ(points[0], 10);
  // The next value is 40, not 30: the lone 30 is no pair and leaves no gap in the output.
  EXPECT_EQ(points[1], 20);
  EXPECT_EQ(points[2], 40);
  EXPECT_EQ(points[3], 50);
  int one[2] = {};
  EXPECT_EQ(area.GetDigitalGroupAttribute("Points", DIGITAL_INT, one, 1), 1) << "no more than room";
  double position[4] = {};
  ASSERT_EQ(area.GetDigitalGroupAttribute("Position", DIGITAL_DOUBLE, position, 2), 2);
  EXPECT_EQ(position[0], 1.5);
  EXPECT_EQ(position[1], 90.0);
  EXPECT_EQ(position[3], -45.5);
  EXPECT_EQ(area.GetDigitalGroupAttribute("None", DIGITAL_INT, nullptr, 0), 0);
  EXPECT_EQ(area.GetDigitalGroupAttribute("Missing", DIGITAL_INT, nullptr, 0), 0);
}

TEST(XMLParser, ChildrenAddedAndRemovedMarkTheDocument) {
  Doc doc(R"(<AppConfig><MonitorArea/><ALGORITHMAREA/><monitorarea/></AppConfig>)");
  XMLNode settings = doc.Settings();
  // The name differs from ALGORITHMAREA only by its final 2, so this also shows that a matching
  // beginning is not enough.
  EXPECT_EQ(settings.RemoveChildren("AlgorithmArea2"), 0);
  EXPECT_EQ(doc.parser.IsModified(), 0) << "a removal that finds nothing";
  // Both spellings go in one call, while the element between them stays, as the last check on this
  // document shows.
  EXPECT_EQ(settings.RemoveChildren("MonitorArea"), 2);
  EXPECT_EQ(doc.parser.IsModified(), 1);
  EXPECT_EQ(settings.GetChildren("MonitorArea").size(), 0u);
  EXPECT_EQ(settings.GetChildren("AlgorithmArea").size(), 1u);

  // A second document is needed because the first one's flag is already 1.
  Doc other("<AppConfig/>");
  XMLNode area = other.Settings().AddChild("MonitorArea");
  EXPECT_EQ(other.parser.IsModified(), 1);
  // area is a handle into other's document, so the attribute set here appears in the saved text.
  area.SetAttribute("Points", "1,2;3,4;5,6");
  EXPECT_NE(other.parser.SaveToString().find("<MonitorArea Points=\"1,2;3,4;5,6\" />"), std::string::npos)
      << other.parser.SaveToString();
}

TEST(XMLParser, SavedTextHasADeclarationAndTabs) {
  Doc doc("<AppConfig><MonitorArea/></AppConfig>");
  std::string text = doc.parser.SaveToString();
  // rfind with position 0 can match only at the very start, so this tests what the text begins
  // with. The loaded text had no declaration; saving added it.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n", 0), 0u) << text;
  // One tab stands for one level below the root.
  EXPECT_NE(text.find("\n\t<MonitorArea />"), std::string::npos) << text;
}

}  // namespace
