/*
 * Gathers a thread's store changes in one State and hands them over in one go. MakeChange puts a
 * change into the batch `tBatch` points to, or opens one just for it; Add makes it at once on a
 * working copy and lists it for replay. Commit passes list, copy and steps to UserStore().Commit
 * and reports a failed step or write as a RegistryError. An inner batch owns no State: it notes
 * where the outer one stood and goes back there when dropped.
 */
#include "platform/store/registry_batch.h"

#include <ctime>
#include <exception>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "platform/log.h"
#include "platform/store/registry.h"
#include "platform/store/store_file.h"
#include "platform/store/store_lock.h"

namespace kv {
namespace {

thread_local RegistryBatch::State* tBatch = nullptr;  // the thread's outermost open batch

// A step of the batch that failed under the lock; `step` names it.
class StepFailed : public std::runtime_error {
 public:
  StepFailed(const AnsiString& step, const std::string& what)
      : std::runtime_error(what), step_(step) {}
  const AnsiString& step() const { return step_; }

 private:
  AnsiString step_;
};

// Runs the steps in their order; one that fails undoes those before it.
class Steps {
 public:
  explicit Steps(const std::vector<RegistryBatch::State::Step>& steps) : steps_(steps) {}
  // With steps A, B and C, a throw in C runs B's undo, then A's, and leaves as StepFailed carrying
  // C's name.
  void Make() {
    for (const auto& step : steps_) {
      try {
        undos_.push_back(step.make());
      } catch (const std::exception& e) {
        Undo();
        throw StepFailed(step.name, e.what());
      }
    }
  }
  void Undo() {
    for (auto it = undos_.rbegin(); it != undos_.rend(); ++it)
      if (*it) (*it)();
    // Emptied so that a second Undo does nothing.
    undos_.clear();
  }

 private:
  const std::vector<RegistryBatch::State::Step>& steps_;
  std::vector<RegistryBatch::Undo> undos_;
};

}  // namespace

void RegistryBatch::State::Add(store::Change change, const reg::Value* value) {
  // The copy is taken only when a change needs it, and again after a dropped inner batch has put
  // back a null `working`.
  if (!working) {
    std::tie(working, baseText) = store::UserStore().Take();
    changed = false;
  }
  changed |= change.Apply(*working, std::time(nullptr), value);
  changes.push_back(std::move(change));
}

// Set and Delete both count as values: Key Software\x then Set Lang gives Lang, Key Software\x
// alone gives x.
AnsiString RegistryBatch::State::FirstName() const {
  for (const store::Change& c : changes)
    if (c.kind != store::Change::Kind::Key) return c.name;
  return changes.empty() || changes[0].key->path.empty() ? AnsiString()
                                                         : changes[0].key->path.back();
}

namespace store {

RegistryBatch::State* CurrentBatch() { return tBatch; }

void SetFailed(const AnsiString& name, std::string cause) {
  throw RegistryError("Failed to set data for '" + name + "'", std::move(cause));
}

void MakeChange(Change change, const reg::Value* value) {
  if (tBatch) {
    tBatch->Add(std::move(change), value);
    return;
  }
  RegistryBatch batch;
  tBatch->Add(std::move(change), value);
  batch.Commit();
}

}  // namespace store

RegistryBatch::RegistryBatch() {
  if (tBatch) {
    // What the outer batch holds now, for dropping this one's changes.
    mark_ = tBatch->changes.size();
    stepsMark_ = tBatch->steps.size();
    // A deep copy, since Add changes `working` in place and a shared pointer would follow the
    // changes.
    if (tBatch->working) saved_ = std::make_shared<store::Snapshot>(*tBatch->working);
    savedChanged_ = tBatch->changed;
    return;
  }
  own_ = std::make_unique<State>();
  tBatch = own_.get();
}

RegistryBatch::~RegistryBatch() {
  if (own_) {
    if (tBatch == own_.get()) tBatch = nullptr;  // uncommitted changes go with it
    return;
  }
  if (committed_ || !tBatch) return;
  tBatch->changes.resize(mark_);
  tBatch->steps.resize(stepsMark_);
  tBatch->working = std::static_pointer_cast<store::Snapshot>(saved_);
  tBatch->changed = savedChanged_;
}

void RegistryBatch::Also(const AnsiString& name, std::function<Undo()> make) {
  State* batch = own_ ? own_.get() : tBatch;
  if (committed_ || !batch) throw std::logic_error("a step for a batch that is over");
  batch->steps.push_back({name, std::move(make)});
}

void RegistryBatch::Commit() {
  if (committed_) return;
  // Set before storing, so a second call after a failed Commit returns at once and stores nothing.
  committed_ = true;
  if (!own_) return;  // the outer batch stores it
  // Whatever happens, the batch is over: later changes are stored on their own.
  if (tBatch == own_.get()) tBatch = nullptr;
  if (own_->changes.empty() && own_->steps.empty()) return;
  Steps steps(own_->steps);
  try {
    // The list goes by reference and stays whole for FirstName in the handler below; the copy and
    // its bytes are given away. The lambdas may refer to `steps` because the store calls them
    // before it returns.
    store::UserStore().Commit(own_->changes, std::move(own_->baseText), std::move(own_->working),
                              own_->changed, {[&] { steps.Make(); }, [&] { steps.Undo(); }});
  } catch (const StepFailed& e) {
    log::Error("store", Utf8String(e.what()));
    store::SetFailed(e.step(), e.what());
  } catch (const store::WriteFailed& e) {
    log::Error("store", Utf8String(std::string("the settings could not be stored: ") + e.what()));
    store::SetFailed(own_->FirstName(), e.what());
  }
}

}  // namespace kv
