#pragma once
// A batch of changes to the per-user store, stored together; and the thread's open batch as
// the registry objects (registry.cpp) see it: the changes they make go into it, and their
// reads see its content.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/registry_changes.h"
#include "platform/text.h"

namespace kv {

// Every change that the TRegistry objects of this thread make to HKEY_CURRENT_USER while a
// batch lives is gathered in it (reads see them at once) and stored by Commit: the file is
// re-read under the store's lock, the changes are applied in their order over what other
// launchers wrote meanwhile, and the file is replaced once. A batch that ends without Commit
// drops its changes and leaves the file as it was. An inner batch joins the outer one, which
// alone writes; a change made outside any batch is stored at once, as a batch of its own.
class RegistryBatch {
 public:
  RegistryBatch();
  ~RegistryBatch();
  RegistryBatch(const RegistryBatch&) = delete;
  RegistryBatch& operator=(const RegistryBatch&) = delete;

  // Something outside the store that changes with it, all or nothing (the desktop's autostart
  // entry): `make` runs at Commit under the store's lock, once the batch's changes are made
  // on the file and before the file is replaced, and returns what undoes it should the
  // replacement fail. A `make` that throws fails the Commit as "Failed to set data for
  // '<name>'" and nothing of the batch is stored. An inner batch's steps join the outer one.
  using Undo = std::function<void()>;
  void Also(const AnsiString& name, std::function<Undo()> make);

  // Raises "Failed to set data for '%s'" naming the batch's first value when the store
  // cannot be written; nothing of the batch is then stored.
  void Commit();

  struct State;  // the gathered changes, the store's own

 private:
  std::unique_ptr<State> own_;  // the outermost batch of the thread
  // An inner batch: the outer one's changes, steps and content when it began.
  std::size_t mark_ = 0;
  std::size_t stepsMark_ = 0;
  std::shared_ptr<void> saved_;
  bool savedChanged_ = false;
  bool committed_ = false;
};

struct RegistryBatch::State {
  struct Step {
    AnsiString name;
    std::function<Undo()> make;
  };
  std::vector<store::Change> changes;
  std::vector<Step> steps;
  std::optional<std::string> baseText;       // the bytes the first change was made on, when known
  std::shared_ptr<store::Snapshot> working;  // their content with the changes; null before
  bool changed = false;                      // the changes changed it

  void Add(store::Change change, const reg::Value* value);
  // The name a failed store reports: the first value of the batch, else its first key.
  AnsiString FirstName() const;
};

namespace store {

// The thread's outermost open batch; null when none is open.
RegistryBatch::State* CurrentBatch();

// Makes a change in the thread's batch, or in one of its own stored at once.
void MakeChange(Change change, const reg::Value* value = nullptr);

// "Failed to set data for '<name>'".
[[noreturn]] void SetFailed(const AnsiString& name, std::string cause = {});

}  // namespace store
}  // namespace kv
