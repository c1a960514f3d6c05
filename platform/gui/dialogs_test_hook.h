#pragma once
// Test-only control of the dialogs (dialogs.h): tests answer them instead of a person.
#include <QString>

namespace kv {

// When set, every question, box and chooser asks it instead of showing itself.
// kind: "message", "confirm", "error", "folder", "file".
struct DialogAnswerer {
  virtual ~DialogAnswerer() = default;
  virtual bool Answer(const char* kind, const QString& text, QString& result) = 0;
};
void SetDialogAnswerer(DialogAnswerer* answerer);
// The hook set now, or null; the dialogs ask it first.
DialogAnswerer* GetDialogAnswerer();

}  // namespace kv
