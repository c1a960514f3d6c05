#pragma once
// Edits whose text is stored as the logic's 8-bit text (code page 1250).
class QLineEdit;

namespace kv {

// The edit takes only characters the code page holds, so what the player sees is what is
// stored: typed or pasted text with any other character is refused as a whole, with a beep
// and a note at the edit saying why.
void TakeOnlyAnsiText(QLineEdit* edit);

// The note shown when text is refused.
const char* AnsiTextRefusal();

}  // namespace kv
