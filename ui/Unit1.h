#pragma once
// The main window: menu bar, web view, status panel, tray icon and skin.
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <vector>

#include "core/state.h"
#include "core/window_port.h"
#include "platform/gui/form.h"
#include "platform/gui/skin_data.h"
#include "platform/gui/tray_icon.h"
#include "platform/gui/web_browser.h"
#include "ui/settings_owner.h"

namespace kv {

class TMain : public TForm, public MainWindowPort, public SettingsOwner {
  Q_OBJECT
 public:
  explicit TMain(QWidget* parent = nullptr);
  ~TMain() override;

  // The About and Settings dialogs its commands open.
  void SetDialogs(TForm* about, TForm* settings);
  // The shortcuts act from `window` too, also while this window is hidden in the tray.
  void ShareShortcuts(QWidget& window);

  // Global state and the server list the window owns.
  LauncherState State;
  TServerList Servers;

  // The form's published components: reachable by name for tests; other windows never touch
  // them.
  QMenuBar* MainMenu1;
  QMenu* Menu1;
  QMenu* About2;
  QMenu* Realm1;
  QMenu* Web1;
  QMenu* Servery1;
  QAction* Pipojit1;
  QAction* Nastaven1;
  QAction* Npovda1;
  QAction* Konec1;
  QAction* About1;
  QAction* Aktualizace1;
  QAction* Overzch1;
  QAction* Domovskstrnka1;
  QAction* NastavitnaKvR1;
  QAction* ZjistitzdajerealmlistnastavennaKvR1;
  QAction* ZkoprovatFriendsListFriendsListlua1;
  QAction* Aktuality1;
  QAction* Onlineplayers1;
  QAction* Refresh1;
  QAction* Strnkyserveru1;
  QMenu* PopupMenu1;
  QMenu* PopupMenu2;
  TWebBrowser* WebBrowser1;
  QWidget* Panel1;
  QLabel* Label1;
  QProgressBar* ProgressBar1;
  TCoolTrayIcon* CoolTrayIcon1;
  TSkinData* SkinData1;

  // Creation, activation, close.
  void FormCreate();
  void FormActivate() override;
  // Stores the list, the program path and the placement; a failure is shown. True: the
  // close goes on, always, so the user can always quit.
  bool FormClose();

  // The connect menus, rebuilt from Servers.
  void BuildTrayMenu();
  void BuildServersMenu();

  // Menu handlers.
  void Pipojit1Click();
  void NastavitnaKvR1Click();
  void ZjistitzdajerealmlistnastavennaKvR1Click();
  void ZkoprovatFriendsListFriendsListlua1Click();
  void Aktualizace1Click();
  void ServerMenuClick(QAction* sender);
  void TrayServerClick(QAction* sender);
  void Aktuality1Click();
  void Onlineplayers1Click();
  void Refresh1Click();
  void About1Click();
  void OProgramu1Click();
  void Nastaven1Click();
  void Nastaven2Click();
  void Konec1Click();
  void Konec2Click();
  void S1Click();
  void Obnovit1Click();
  void CoolTrayIcon1DblClick();
  void Npovda1Click();
  void Domovskstrnka1Click();
  void Strnkyserveru1Click();
  void Overzch1Click();
  void WebBrowser1DownloadBegin();
  void WebBrowser1DownloadComplete();

  // MainWindowPort.
  void SetStatus(const AnsiString& text) override;
  AnsiString Status() const override;
  void SetProgressMin(int value) override;
  void SetProgressMax(int value) override;
  void SetProgressPosition(int value) override;
  int ProgressMin() const override;
  int ProgressMax() const override;
  int ProgressPosition() const override;
  bool Confirm(const AnsiString& question) override;
  void ShowMessage(const AnsiString& text) override;
  void CloseMain() override;
  void ProcessMessages() override;
  void SetTop(int value) override;
  void SetLeft(int value) override;
  void SetHeight(int value) override;
  void SetWidth(int value) override;
  void SetMaximized(bool maximized) override;
  void SetSkinFile(const AnsiString& file) override;
  void SetSkinActive(bool active) override;

  // SettingsOwner.
  bool SettingsSaved() const override;
  const TServerList& ServerList() const override;
  void SettingsDialogShown() override;
  void SaveSettings(const SettingsDialogValues& values, TServerList servers) override;

 signals:
  // The desktop's tray came or went.
  void TrayAvailabilityChanged(bool available);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 public:
  // The menu commands with shortcuts (F1, F2, F3, Ctrl+F4); ShareShortcuts adds them to another
  // window.
  std::vector<QAction*> ShortcutActions;

 private:
  void LoadSettings();
  void CheckClientUpdate();

  AnsiString status_;
  // The outer placement asked for: the form's own, then the stored one.
  QRect placement_{408, 169, 346, 292};
  int progressMin_ = 0, progressMax_ = 100, progressPosition_ = 0;
  TForm* about_ = nullptr;
  TForm* settings_ = nullptr;
  void OpenLocalDocument(const char* file, const char* missingMessage);
  QAction* AddAction(QMenu* menu, const char* caption, int image, void (TMain::*handler)());
};

// The main window by its form name; set by its constructor. Other windows reach it only
// through the links ui/window_links.cpp makes.
extern TMain* Main;

}  // namespace kv
