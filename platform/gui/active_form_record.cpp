/*
 * Finds the form whose activation is due after a focus change, and stacks the record for nested
 * modal loops.
 */
#include "platform/gui/active_form_record.h"

#include <QWindow>
#include <algorithm>

#include "platform/gui/form.h"

namespace kv {

void ActiveFormRecord::AddForm(TForm* form) { forms_.push_back(form); }

void ActiveFormRecord::RemoveForm(TForm* form) { std::erase(forms_, form); }

TForm* ActiveFormRecord::FocusMovedTo(const QWindow* window) {
  // Without this check, null would match a form that has no native window yet.
  if (!window) return nullptr;
  TForm* form = nullptr;
  for (TForm* f : forms_) {
    if (f->windowHandle() == window) form = f;
  }
  if (!form || current_ == form) return nullptr;
  current_ = form;
  return form;
}

TForm* ActiveFormRecord::Current() const { return current_; }

ActiveFormRecord::ModalLoop::ModalLoop(ActiveFormRecord& record) : record_(record) {
  record_.saved_.push_back(record_.current_);
}

ActiveFormRecord::ModalLoop::~ModalLoop() {
  // Last in, first out: nested loops must end in the reverse order of their start.
  record_.current_ = record_.saved_.back();
  record_.saved_.pop_back();
}

}  // namespace kv
