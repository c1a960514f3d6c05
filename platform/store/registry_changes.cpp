/*
 * Makes a recorded change on a Snapshot and reports whether the content changed: first on the
 * batch's working copy through Apply, later through ReplayAll on the file's content when that is
 * not what the batch began with.
 */
#include "platform/store/registry_changes.h"

#include <utility>

namespace kv::store {

bool Change::Apply(Snapshot& s, long long now, const reg::Value* value) const {
  if (kind == Kind::Delete) {
    reg::Key* k = s.Find(key->folded);
    if (!k) return false;
    const AnsiString foldedName = UpperCase1250(name);
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
      if (!SameName(it->name, foldedName)) continue;
      k->values.erase(it);
      k->Touch(now);
      return true;
    }
    return false;
  }
  bool created;
  reg::Key& k = s.Ensure(key->path, key->folded, now, created);
  if (kind == Kind::Key || !value) return created;
  const AnsiString foldedName = UpperCase1250(name);
  for (reg::Value& old : k.values) {
    if (!SameName(old.name, foldedName)) continue;
    reg::Value updated = *value;
    updated.name = old.name;  // the case it was created with
    // An equal value leaves the key's time alone too, so setting what is already there reports no
    // change.
    if (old == updated) return created;
    old = std::move(updated);
    k.Touch(now);
    return true;
  }
  k.values.push_back(*value);
  k.Touch(now);
  return true;
}

bool Change::Replay(Snapshot& s, long long now, const Snapshot* made) const {
  const bool set = kind == Kind::Set && made;
  // Set A=1 then A=2 writes 2 at the first replay and finds it equal at the second; Set A then
  // Delete A makes only the key, then deletes whatever A the file holds.
  return Apply(s, now, set ? FindValue(made->Find(key->folded), name) : nullptr);
}

bool ReplayAll(const std::vector<Change>& changes, Snapshot& s, long long now,
               const Snapshot* made) {
  bool changed = false;
  for (const Change& change : changes) changed |= change.Replay(s, now, made);
  return changed;
}

}  // namespace kv::store
