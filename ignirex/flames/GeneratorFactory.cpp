// The generator for a node picked as an emitter, chosen by the node's base object.
#include <new>

#include "flames/EmitterFlameGenerator.h"
#include "flames/ParticleFlameGenerator.h"
#include "flames/ShapeFlameGenerator.h"
#include "frame/ClassIds.h"
#include "host/node.h"

FlameGenerator* createGenerator(INode* node, Fire* fire) {
  if (!node) return nullptr;
  Object* ref = node->GetObjectRef();
  Object* base = ref ? ref->FindBaseObject() : nullptr;
  if (base && base->GetInterface(I_PARTICLEOBJ)) return new (std::nothrow) ParticleFlameGenerator(node, fire);
  if (base && base->ClassID() == GENERATOR_HELPER_CLASS_ID)
    return new (std::nothrow) ShapeFlameGenerator(node, fire);
  return new (std::nothrow) EmitterFlameGenerator(node, fire);
}
