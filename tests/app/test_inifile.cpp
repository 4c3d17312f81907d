/*
 * Checks that IniFile edits its text in place: lines it is not asked to change come back byte for
 * byte, and lookups ignore letter case and take the first match. Input that would not read back as
 * written is refused with an exception, and saving and loading are checked through a real file in
 * a temporary folder.
 */
#include "app/inifile.h"
#include "foundation/kwerror.h"
#include "support/testenv.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(IniFile, ReadsNamesIgnoringAZCaseAndKeepsWhatItDoesNotKnow) {
  const QByteArray text = "; made by hand\r\n"
                          "[Brand]\r\n"
                          "Brand = ABC \r\n"
                          "\r\n"
                          "[Other]\r\n"
                          "x=1\r\n"
                          "; note=not a key\r\n"
                          "[brand]\r\n"
                          "Brand=second\r\n";
  IniFile ini = IniFile::fromBytes(text);
  EXPECT_EQ(ini.toBytes(), text) << "read and written back unchanged";
  // Names keep their spelling and order, and a repeated section is listed again.
  EXPECT_EQ(ini.sectionNames(), (QStringList{"Brand", "Other", "brand"}));
  // The blanks around the equals sign and after ABC are not part of the key or value.
  EXPECT_EQ(ini.value("BRAND", "bRaNd"), "ABC") << "the first section and key of the name";
  EXPECT_TRUE(ini.hasKey("other", "X"));
  EXPECT_FALSE(ini.hasKey("Other", "; note"));
  EXPECT_EQ(ini.value("Other", "missing", "def"), "def");
  EXPECT_FALSE(ini.hasSection("Remember"));

  // Goes to the first section although a later one is spelled exactly "brand"; the rewritten line
  // loses its blanks around the equals sign.
  ini.setValue("brand", "BRAND", "NEW");       // in place, the key keeps its spelling
  ini.setValue("Brand", "Added", "1");         // before the blank line that ends the section
  ini.setValue("Remember", "DefaultLVM", "v"); // a new section at the end
  EXPECT_TRUE(ini.removeKey("OTHER", "x"));
  EXPECT_FALSE(ini.removeKey("Other", "x"));
  EXPECT_EQ(ini.toBytes(), QByteArray("; made by hand\r\n"
                                      "[Brand]\r\n"
                                      "Brand=NEW\r\n"
                                      "Added=1\r\n"
                                      "\r\n"
                                      "[Other]\r\n"
                                      "; note=not a key\r\n"
                                      "[brand]\r\n"
                                      "Brand=second\r\n"
                                      "[Remember]\r\n"
                                      "DefaultLVM=v\r\n"));
  // Unlike lookups and setValue, erasing does not stop at the first match.
  EXPECT_TRUE(ini.eraseSection("BRAND")) << "every section of the name";
  EXPECT_EQ(ini.sectionNames(), (QStringList{"Other", "Remember"}));
  EXPECT_FALSE(ini.eraseSection("Brand"));
}

TEST(IniFile, KeepsTheByteOrderMarkAndRefusesWhatWouldNotReadBack) {
  IniFile ini = IniFile::fromBytes("\xEF\xBB\xBF[A]\nk=v");
  EXPECT_EQ(ini.value("a", "K"), "v");
  // The last line had no line break; writing adds one.
  EXPECT_EQ(ini.toBytes(), QByteArray("\xEF\xBB\xBF[A]\nk=v\n"));
  // A line break would split the entry, an equals sign would end the key early, a bracket would
  // close the header early, and a blank key would have no name.
  EXPECT_THROW(ini.setValue("A", "k", "two\nlines"), KwError);
  EXPECT_THROW(ini.setValue("A", "k=", "v"), KwError);
  EXPECT_THROW(ini.setValue("A]", "k", "v"), KwError);
  EXPECT_THROW(ini.setValue("A", " ", "v"), KwError);
  // The refused calls must leave the stored value as it was.
  EXPECT_EQ(ini.value("a", "K"), "v");
}

TEST(IniFile, SavesWholeThroughATemporaryFile) {
  TempProgramFolder folder;
  const QString path = folder.path() + "s.ini";
  IniFile ini;
  // A missing file gives false, not an exception.
  EXPECT_FALSE(IniFile::load(path, ini));
  ini.setValue("中文", "键", "值");
  ini.save(path);
  IniFile back;
  ASSERT_TRUE(IniFile::load(path, back));
  EXPECT_EQ(back.value("中文", "键"), "值");
  // Saving does not create missing parent folders.
  EXPECT_THROW(ini.save(folder.path() + "no/such/folder/s.ini"), KwError);
}
