// The generator for a node picked as an emitter, chosen by the node's base object.
#include <new>

#include "flames/EmitterFlameGenerator.h"
#include "flames/ShapeFlameGenerator.h"
#include "frame/ClassIds.h"
#include "host/node.h"

FlameGenerator* createGenerator(INode* node, Fire* fire) {
  if (!node) return nullptr;
  Object* ref = node->GetObjectRef();
  Object* base = ref ? ref->FindBaseObject() : nullptr;
  // Particle systems have a generator of their own that this build does not
  // have yet: such nodes make no flames.
  if (base && base->GetInterface(I_PARTICLEOBJ)) return nullptr;
  if (base && base->ClassID() == GENERATOR_HELPER_CLASS_ID)
    return new (std::nothrow) ShapeFlameGenerator(node, fire);
  return new (std::nothrow) EmitterFlameGenerator(node, fire);
}
