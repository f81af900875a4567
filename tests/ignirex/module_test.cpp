// The module as the host sees it: opened with dlopen, asked through its exports.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "frame/ModuleEntry.h"
#include "frame/ResourceString.h"
#include "host/class_desc.h"
#include "host/module_loader.h"
#include "host/ui.h"

namespace {
// IGNIREX_PLUGIN_DIR comes from the build. The two tests that load the module successfully share
// this path, so they open the same file.
const std::string modulePath = std::string(IGNIREX_PLUGIN_DIR) + "/Ignirex.so";
}

TEST(Module, LoadsThroughItsExports) {
  ClassDirectory directory;
  ModuleLoader loader(directory);
  std::string error;
  HostModule* m = loader.Load(modulePath, error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(m->version, 0x17700D00u);
  EXPECT_EQ(m->classCount, 9);
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test: the text after the second bracket is free to change.
  EXPECT_EQ(m->description.rfind("Ignirex (v. 1.5f) (", 0), 0u) << m->description;
  // dlsym returns an untyped pointer, so the compiler can't check this signature against the
  // export. If the export changes, this cast must change with it.
  auto classDesc = reinterpret_cast<ClassDesc* (*)(int)>(dlsym(m->handle, "LibClassDesc"));
  ASSERT_NE(classDesc, nullptr);
  // With 9 classes the valid indices are 0 to 8. The first index past the end and a negative one
  // must both give null.
  EXPECT_EQ(classDesc(9), nullptr);
  EXPECT_EQ(classDesc(-1), nullptr);
  EXPECT_EQ(directory.Entries().size(), 9u);
  // Only the plug-in exports are visible.
  EXPECT_EQ(dlsym(m->handle, "IgnirexClassDesc"), nullptr);
}

TEST(Module, ClassTable) {
  ClassDirectory directory;
  ModuleLoader loader(directory);
  std::string error;
  ASSERT_NE(loader.Load(modulePath, error), nullptr) << error;
  struct Row {
    const char* name;
    const char* category;
    SClass_ID sclass;
    Class_ID cid;
    int isPublic;
  };
  // Rows are matched by position, so this is also the order in which the module must hand out its
  // classes. Moving a class fails the test even if its ids stay the same.
  const Row rows[] = {
      {"Tarvo Ignirex", "Atmospheric", 0x1010, Class_ID(0x790B204D, 0x5C6A618D), 1},
      {"Tarvo Ignirex shape", "", 0x40, Class_ID(0x5A0A4BD1, 0x36923D00), 0},
      {"Ignirex Vec", "Tarvo Group", 0x50, Class_ID(0x20071999, 0x26092663), 1},
      {"Ignirex Gen", "Tarvo Group", 0x50, Class_ID(0x20081999, 0x26092663), 1},
      {"KNOT", "HUH?", 0x10, Class_ID(0x22091999, 0x36327), 0},
      {"PALETTE", "HUH?", 0x10, Class_ID(0x22091999, 0x26327), 0},
      {"COLORFIELD", "HUH?", 0x10, Class_ID(0x22091999, 0x16327), 0},
      {"Ignirex Fractal", "Atmospheric", 0xC10, Class_ID(0x25032000, 0x63070001), 1},
      {"Ignirex Effect", "", 0x1090, Class_ID(0x1C595837, 0x5F4241DD), 1},
  };
  ASSERT_EQ(directory.Entries().size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    const ClassEntry& e = directory.Entries()[i];
    EXPECT_EQ(e.name, rows[i].name) << i;
    EXPECT_EQ(e.category, rows[i].category) << i;
    EXPECT_EQ(e.desc->SuperClassID(), rows[i].sclass) << i;
    EXPECT_EQ(e.desc->ClassID(), rows[i].cid) << i;
    EXPECT_EQ(e.desc->IsPublic(), rows[i].isPublic) << i;
    // Looking up by superclass and class id must lead to the very descriptor the entry holds,
    // which also shows that no two rows collide.
    EXPECT_EQ(directory.Find(rows[i].sclass, rows[i].cid), e.desc);
  }
  ClassDesc* effect = directory.Entries()[8].desc;
  EXPECT_STREQ(effect->InternalName(), "IgnirexMaterialIDEffect");
  EXPECT_NE(effect->HInstance(), nullptr);
  ClassDesc* fire = directory.Entries()[0].desc;
  EXPECT_EQ(fire->InternalName(), nullptr);
  EXPECT_EQ(fire->InitialRollupPageState(), 0x7FFFFFFFu);
  EXPECT_EQ(directory.FindByName("tarvo ignirex"), fire) << "names compare without case";
}

// The path leads to no file, so the load fails at opening: the caller gets null and a message in
// error.
TEST(Module, RefusesAFileThatIsNotAModule) {
  ClassDirectory directory;
  ModuleLoader loader(directory);
  std::string error;
  EXPECT_EQ(loader.Load(std::string(IGNIREX_PLUGIN_DIR) + "/missing.so", error), nullptr);
  EXPECT_FALSE(error.empty());
}

// The module's own code linked into the test, with a resource table of the test's.
TEST(Module, EntryInitialisesOnceAndDetachReleases) {
  // The tables hold bare pointers to one another and are handed to the registration, so they are
  // static to outlive this test. The third string is 280 characters long, to run past the 255
  // limit checked below.
  static const StringResource strings[] = {
      {1, "first"},
      {2, "second"},
      {3, "0123456789012345678901234567890123456789012345678901234567890123456789"
          "0123456789012345678901234567890123456789012345678901234567890123456789"
          "0123456789012345678901234567890123456789012345678901234567890123456789"
          "0123456789012345678901234567890123456789012345678901234567890123456789"},
  };
  static const int cursors[] = {111, 112, 113, 114, 115};
  static const LibResourceTable table = {strings, 3, cursors, 5};
  HINSTANCE h = RegisterLinkedModule("linked-ignirex", &table);

  // Both counters cover the whole process, so the test compares differences from these starting
  // values rather than absolute numbers.
  int controls = CustomControlInitCount();
  int cursorsBefore = LiveCursorCount();
  EXPECT_EQ(IgnirexEntry(h, DLL_PROCESS_ATTACH, nullptr), 1);
  EXPECT_EQ(IgnirexEntry(h, DLL_PROCESS_ATTACH, nullptr), 1);
  EXPECT_EQ(CustomControlInitCount(), controls + 1) << "a second attach does nothing";
  EXPECT_EQ(LiveCursorCount(), cursorsBefore + 5);
  // The slots don't follow the resource ids: slot 1 holds 113 and slot 2 holds 112. Code that
  // picks a cursor by slot depends on this order.
  const int order[] = {111, 113, 112, 114, 115};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(CursorResourceId(ModuleCursors[i]), order[i]);
  WNDCLASS wc;
  ASSERT_TRUE(GetClassInfo(h, "ColorFieldClass", &wc));
  EXPECT_EQ(wc.cbWndExtra, int(sizeof(void*)));
  EXPECT_EQ(wc.style, 0u);
  EXPECT_TRUE(GetClassInfo(h, "FracPreviewClass", nullptr));
  EXPECT_TRUE(GetClassInfo(h, "TarvoWebStatic", nullptr));

  // ResourceString: one shared buffer, at most 255 characters.
  const char* a = ResourceString(1);
  // This call overwrites the text a pointed to, so only the second string can still be checked.
  // Callers must use or copy a result before asking for the next one.
  const char* b = ResourceString(2);
  EXPECT_EQ(a, b);
  EXPECT_STREQ(b, "second");
  EXPECT_EQ(std::strlen(ResourceString(3)), 255u);
  EXPECT_EQ(ResourceString(77), nullptr);

  EXPECT_EQ(IgnirexEntry(h, DLL_THREAD_ATTACH, nullptr), 1);
  // One detach undoes both attaches, since the second attach added nothing: attaches are not
  // counted.
  EXPECT_EQ(IgnirexEntry(h, DLL_PROCESS_DETACH, nullptr), 1);
  EXPECT_EQ(LiveCursorCount(), cursorsBefore);
  EXPECT_FALSE(GetClassInfo(h, "TarvoWebStatic", nullptr));
  EXPECT_TRUE(GetClassInfo(h, "ColorFieldClass", nullptr)) << "the control classes stay";
}
