#include "core/utils/object.h"

#include "core/utils/utils.h"

Object::~Object() = default;

Object* Object::copy() const { UTILS_UNREACHABLE_IN("core/utils/object", "object_copy"); }

void Object_destroy(Object* object, void* /*argument*/) { delete object; }

Object* Object_copy(const Object* object) { return object->copy(); }

EnvObject* EnvObject_create(VamorEnv* env) { return new EnvObject(env); }

void EnvObject_destroy(EnvObject* object) { Object_destroy(object, nullptr); }

VamorEnv* EnvObject_get_environment(const EnvObject* object) {
  return object->environment();
}
