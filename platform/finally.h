#pragma once
// What follows a piece of work whatever its outcome: `after` runs once `body` has returned or
// raised, and an exception of `body` then goes on. One that `after` raises in turn takes the
// place of the first, as it would from a catch block (a guard object's destructor must not
// raise while an exception is on its way out).
#include <utility>

namespace kv {

template <class Body, class After>
void Finally(Body&& body, After&& after) {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    after();
    throw;
  }
  after();
}

}  // namespace kv
