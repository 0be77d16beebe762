// What a class's header needs to declare the function that gives the registry its fields and
// handlers, beside the class and defined in its .cpp:
//   void reflect(engine::ClassBuilder<MyScript>& c);  // c.field(...).handler(...)
// Registry::add<MyScript>(name) calls it; a folder's registration is then a list of add calls.
#pragma once

namespace engine {
template <class T>
class ClassBuilder;
template <class T>
class RecordBuilder;
}  // namespace engine
