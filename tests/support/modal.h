#pragma once
// Reaching inside a modal loop: the code after ShowModal (or a menu command that opens a
// dialog) runs only once the dialog closes, so a test acts from within the loop.
#include <functional>

namespace kv {
class TForm;
}

namespace kv::test {

// Runs `body` inside the modal loop that `open` starts, once `form` is the active window;
// `body` learns whether it became so within a generous bound. Returns whether `body` ran:
// false when `open` started no loop. Closing the form is up to `body`.
bool InModalLoop(TForm* form, const std::function<void()>& open,
                 const std::function<void(bool active)>& body);

}  // namespace kv::test
