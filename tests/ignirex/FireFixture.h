#pragma once
// Test fixture: the fire module's classes in the host's class directory, a
// fresh scene, and helpers to make nodes and a Fire in it.

#include <gtest/gtest.h>

#include "fire/Fire.h"
#include "frame/ClassTable.h"
#include "frame/ResourceString.h"
#include "frame/Resources.h"
#include "host/builtin.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/gizmo.h"
#include "host/module_loader.h"
#include "host/node.h"
#include "host/scene.h"

/// Registers the module's descriptors once per process and points the
/// module's string loader at its own table.
inline void linkIgnirexModule() {
  static HINSTANCE module = [] {
    HINSTANCE h = RegisterLinkedModule("ignirex-linked", IgnirexResources());
    ModuleInstance = h;
    RegisterBuiltinClasses();
    for (int i = 0; i < IGNIREX_CLASS_COUNT; ++i) TheClassDirectory().Add(IgnirexClassDesc(i), "ignirex-linked");
    return h;
  }();
  ModuleInstance = module;
}

struct FireFixture : ::testing::Test {
  void SetUp() override {
    linkIgnirexModule();
    ip = GetCOREInterface();
    ip->NewScene();
    ip->SetTime(0);
  }
  void TearDown() override { ip->NewScene(); }

  /// A Fire in the scene's environment.
  Fire* addFire() {
    auto* fire = new Fire(false);
    ip->AddAtmosphere(fire);
    return fire;
  }
  INode* sphereGizmo(float radius, const char* name = "Sphere") {
    auto* g = new SphereGizmoObject;
    g->GetParamBlock()->SetValue(SphereGizmoObject::PB_RADIUS, 0, radius);
    return ip->CreateObjectNode(g, name);
  }
  INode* boxGizmo(float length, float width, float height, const char* name = "Box") {
    auto* g = new BoxGizmoObject;
    g->GetParamBlock()->SetValue(BoxGizmoObject::PB_LENGTH, 0, length);
    g->GetParamBlock()->SetValue(BoxGizmoObject::PB_WIDTH, 0, width);
    g->GetParamBlock()->SetValue(BoxGizmoObject::PB_HEIGHT, 0, height);
    return ip->CreateObjectNode(g, name);
  }
  Interface* ip = nullptr;
};
