// The light module as the host sees it: opened with dlopen, asked through its exports.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "host/class_desc.h"
#include "host/iparamb2.h"
#include "host/module_loader.h"

namespace {
const std::string modulePath = std::string(IGNIREX_PLUGIN_DIR) + "/Glowcast.so";

TEST(GlowcastModule, LoadsThroughItsExportsWithOneLightClass) {
  ClassDirectory directory;
  ModuleLoader loader(directory);
  std::string error;
  HostModule* m = loader.Load(modulePath, error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(m->version, 0x17700D00u);
  EXPECT_EQ(m->classCount, 1);
  EXPECT_EQ(m->description, "Lights based on Ignirex atmosphere");
  // dlsym returns an untyped pointer, so the signature is written out by hand and has to match the
  // export; the compiler cannot check it.
  auto classDesc = reinterpret_cast<ClassDesc* (*)(int)>(dlsym(m->handle, "LibClassDesc"));
  ASSERT_NE(classDesc, nullptr);
  // With a class count of 1, index 0 is the sole valid one. The neighbours on both sides must give
  // null instead of reading past the table.
  EXPECT_EQ(classDesc(1), nullptr);
  EXPECT_EQ(classDesc(-1), nullptr);
  ClassDesc* d = classDesc(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->IsPublic(), 1);
  EXPECT_STREQ(d->ClassName(), "Ignirex Light");
  EXPECT_STREQ(d->Category(), "Tarvo Group");
  EXPECT_EQ(d->SuperClassID(), 0x30u);
  EXPECT_EQ(d->ClassID(), Class_ID(0x18CBC9CD, 0x62460BFC));
  // The class must report the very module object the loader returned, not the raw dlopen handle.
  EXPECT_EQ(d->HInstance(), m);
  ASSERT_EQ(d->NumParamBlockDescs(), 3);
  // The blocks by id, internal name and owner reference.
  const struct {
    BlockID id;
    const char* name;
    int ref, dialog, params;
  } blocks[] = {{0, "params", 0, 101, 26}, {3, "Sub Params", 1, 103, 3}, {1, "Shadow Params", 2, 106, 8}};
  // Position i in the table is also the position in the class description. The block ids run 0, 3,
  // 1 in that order while the owner references run 0, 1, 2, so an id must not be used as an index.
  for (int i = 0; i < 3; ++i) {
    ParamBlockDesc2* b = d->GetParamBlockDesc(i);
    EXPECT_EQ(b->ID(), blocks[i].id);
    EXPECT_STREQ(b->InternalName(), blocks[i].name);
    EXPECT_EQ(b->RefNo(), blocks[i].ref);
    EXPECT_EQ(b->DialogId(), blocks[i].dialog);
    EXPECT_EQ(b->Count(), blocks[i].params);
  }
  EXPECT_EQ(directory.Entries().size(), 1u);
  EXPECT_EQ(dlsym(m->handle, "GetIgnirexLightDesc"), nullptr) << "only the plug-in exports are visible";
}

}  // namespace
