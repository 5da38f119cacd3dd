// The INI rules: reads as the profile functions under Wine were seen to
// apply them, writes that change only their own line.
#include <gtest/gtest.h>

#include "text/ini_document.h"
#include "text/ini_document_test_cases.h"

namespace text {
namespace {

using namespace ini_cases;

TEST(IniDocument, ReadsAsTheProfileFunctions) {
  const IniDocument doc = IniDocument::parse(kMessy);
  for (const auto& c : kIniReadCases) {
    SCOPED_TRACE(testing::Message() << "[" << c.section << "] " << c.key);
    EXPECT_EQ(doc.value(c.section, c.key, c.defaultValue), c.expected);
  }
}

TEST(IniDocument, WritesChangeOnlyTheirLine) {
  for (const auto& c : kIniWriteCases) {
    SCOPED_TRACE(c.name);
    IniDocument doc = IniDocument::parse(c.before);
    const bool changed = c.kind == Set         ? doc.setValue(c.section, c.key, c.value)
                         : c.kind == RemoveKey ? doc.removeKey(c.section, c.key)
                                               : doc.removeSection(c.section);
    EXPECT_EQ(changed, c.after.has_value());
    if (c.after) {
      EXPECT_EQ(doc.serialise(), *c.after);
    }
  }
}

// A hand-written "[]" heading: its keys are not those of the section above,
// before a write or after it.
TEST(IniDocument, NamelessHeadingKeepsItsKeysApartOnWrite) {
  IniDocument doc = IniDocument::parse("[a]\r\nx=1\r\n[]\r\ny=2\r\n");
  ASSERT_TRUE(doc.setValue("a", "z", "3"));
  EXPECT_EQ(doc.serialise(), "[a]\r\nx=1\r\nz=3\r\n[]\r\ny=2\r\n");
  EXPECT_EQ(IniDocument::parse(doc.serialise()).value("a", "y", "none"), "none");
}

}  // namespace
}  // namespace text
