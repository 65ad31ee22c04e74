#pragma once

#include <functional>
#include <string>
#include <utility>

#include "services/roads/named_entries.h"

namespace zembrel::test {

// Registers a stand-in under a name of the compiled-in call table until the end of the scope, and then puts back what
// was there before, or nothing. The table outlives a test, so a test that leaves its stand-in behind would change the
// next test in the same run.
class ScopedStaticCall {
 public:
  ScopedStaticCall(std::string assembly, std::string className, std::string method, std::function<void()> call)
      : assembly(std::move(assembly)), className(std::move(className)), method(std::move(method)) {
    previous = roads::TakeStaticCall(this->assembly, this->className, this->method);
    roads::RegisterStaticCall(this->assembly, this->className, this->method, std::move(call));
  }
  ~ScopedStaticCall() {
    roads::TakeStaticCall(assembly, className, method);
    if (previous) roads::RegisterStaticCall(assembly, className, method, std::move(previous));
  }
  ScopedStaticCall(const ScopedStaticCall&) = delete;
  ScopedStaticCall& operator=(const ScopedStaticCall&) = delete;

 private:
  std::string assembly;
  std::string className;
  std::string method;
  std::function<void()> previous;
};

}  // namespace zembrel::test
