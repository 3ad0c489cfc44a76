/* Object bases of the framework's object system.

   `Object` is the root of every framework class: any object can be
   destroyed (virtual destructor, the "finalize" operation) or copied
   (virtual `copy`) without knowing its class.  `EnvObject` adds the
   environment the object belongs to; most framework classes derive from it.

   A class implements the protocol as an ordinary C++ class: its constructor
   plays the part of its init (base first, then its own fields), its
   destructor that of deinit/finalize, and it overrides `copy` when it can be
   copied (usually `return new C(*this);`, the copy constructor doing the
   copy_aux work: base part first, then its own fields, deep-copying what the
   copy must own).  A class that cannot be copied keeps the default `copy`,
   which is an internal error (status 4). */
#ifndef CORE_UTILS_OBJECT_H
#define CORE_UTILS_OBJECT_H

class VamorEnv;

class Object {
 public:
  virtual ~Object();
  /* A new object of the same class with the same content.  The default
     ends the program: "core/utils/object:<line>:object_copy: reached invalid
     code", status 4. */
  virtual Object* copy() const;

 protected:
  Object() = default;
  Object(const Object&) = default;
  Object& operator=(const Object&) = default;
};

class EnvObject : public Object {
 public:
  explicit EnvObject(VamorEnv* env) : env_(env) {}
  VamorEnv* environment() const { return env_; }

 protected:
  EnvObject(const EnvObject&) = default;
  EnvObject& operator=(const EnvObject&) = default;

 private:
  VamorEnv* env_; /* not owned */
};

/* Destroys the object through its most derived destructor.  The extra
   argument is kept for the protocol; the framework always passes none. */
void Object_destroy(Object* object, void* argument = nullptr);
Object* Object_copy(const Object* object);

EnvObject* EnvObject_create(VamorEnv* env);
void EnvObject_destroy(EnvObject* object);
VamorEnv* EnvObject_get_environment(const EnvObject* object);

#endif
