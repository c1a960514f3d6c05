#pragma once
// The changes a batch makes to the per-user store, kept in their order so that they can be
// made again on the file as it is when the batch is stored: another launcher may have
// written it meanwhile, and its values stay where the batch does not change them.
#include <memory>
#include <vector>

#include "platform/store/registry_index.h"

namespace kv::store {

// An open key of a registry object, shared by the changes made in it.
struct KeyRef {
  KeyPath path;
  AnsiString folded;
};

// One change of the per-user store. A value set is made again with the value the batch
// holds for it at that time: its last one, which is what the file is to get.
struct Change {
  enum class Kind { Key, Set, Delete } kind;
  std::shared_ptr<const KeyRef> key;
  AnsiString name;  // Set and Delete

  // Makes the change on `s`; true when the content changed. `value` is the one to set
  // (Set); none when the batch no longer holds one (deleted later), so that only the key is
  // made.
  bool Apply(Snapshot& s, long long now, const reg::Value* value) const;
  // Made again on `s`, the value taken from `made`, the batch's own content.
  bool Replay(Snapshot& s, long long now, const Snapshot* made) const;
};

// Every change again, in its order, on `s`; true when they changed it.
bool ReplayAll(const std::vector<Change>& changes, Snapshot& s, long long now,
               const Snapshot* made);

}  // namespace kv::store
