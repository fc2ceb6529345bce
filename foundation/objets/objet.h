#pragma once
// The common base of the system's polymorphic objects, and of the static classes.

// Base of every object kept in object lists and owned through a base pointer.
class TObject {
 public:
  virtual ~TObject() = default;
};

// Base of the static classes, used only through their class methods. Nothing creates an instance
// of one, though nothing forbids it.
class TClasseNonInstanciable {};
