#pragma once
// The thread's open batch as the registry objects see it (registry_batch.cpp keeps it): the
// changes they make go into it, and their reads see its content.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/registry.h"
#include "platform/store/registry_changes.h"

namespace kv {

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
