#pragma once
// The host session the app tests run in: the built-in classes and the modules
// built beside the tests, loaded once for the whole test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Session.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "scene/ClassLookup.h"

class SceneTestSession : public testing::Environment {
 public:
  void SetUp() override {
    setenv("IGNIREX_PLUGIN_PATH", IGNIREX_PLUGIN_DIR, 1);
    session_ = new Session;
  }
  void TearDown() override {
    // The scene's objects go while their modules are still open.
    GetCOREInterface()->NewScene();
    delete session_;
    session_ = nullptr;
  }
  static Session* session() { return session_; }

 private:
  static inline Session* session_ = nullptr;
};

inline testing::Environment* const kSceneTestSession =
    testing::AddGlobalTestEnvironment(new SceneTestSession);

/// A fixture file of the app tests.
inline std::string Fixture(const std::string& name) {
  return std::string(IGNIREX_TEST_DIR) + "/app/fixtures/" + name;
}

/// Whether this build can create the Fire (its module loaded, its class creatable).
inline bool FireAvailable() {
  ClassDesc* d = TheClassDirectory().FindByName("Tarvo Ignirex");
  if (!d) return false;
  Animatable* probe = d->Create(false);
  if (!probe) return false;
  DisposeObject(probe);
  return true;
}
