#pragma once
// Qt's own Czech texts, so that the standard buttons ("Ano", "Ne") and the file and folder
// choosers speak the launcher's language on every desktop. The launcher's own texts are not
// translated.

namespace kv {

// Loads qtbase_cs from Qt's translations folder into the running application. Returns
// whether it was found; without it the standard texts stay English (and the log says so).
bool InstallQtCzechTexts();

}  // namespace kv
