#pragma once
// The main window: menu bar, web view, status panel, tray icon and skin.
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <vector>

#include "core/state.h"
#include "core/window_port.h"
#include "platform/gui/busy_loop.h"
#include "platform/gui/form.h"
#include "platform/gui/skin_data.h"
#include "platform/gui/tray_icon.h"
#include "platform/gui/web_browser.h"
#include "ui/settings_owner.h"

class QVBoxLayout;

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
  // them. Grouped as the window shows them, each with its caption.

  // The menu bar.
  QMenuBar* MainMenu1;
  QMenu* Menu1;                                  // "Menu"
  QAction* Nastaven1;                            //   "Nastavení" (F2)
  QMenu* About2;                                 //   "O programu"
  QAction* About1;                               //     "About" (F3)
  QAction* Aktualizace1;                         //     "Aktualizace"
  QAction* Overzch1;                             //     "O verzích"
  QAction* Domovskstrnka1;                       //     "Domovská stránka"
  QMenu* Realm1;                                 //   "Hra"
  QAction* NastavitnaKvR1;                       //     "Nastavit realm na KvR"
  QAction* ZjistitzdajerealmlistnastavennaKvR1;  //     "Ověřit Realmlist"
  QAction* ZkoprovatFriendsListFriendsListlua1;  //     "Zkonrolovat Patch"
  QAction* Npovda1;                              //   "Nápověda" (F1)
  QAction* Konec1;                               //   "Konec" (Ctrl+F4)
  QMenu* Web1;                                   // "Web"
  QAction* Aktuality1;                           //   "Aktuality"
  QAction* Onlineplayers1;                       //   "Online players"
  QAction* Refresh1;                             //   "Refresh"
  QAction* Strnkyserveru1;                       //   "Web serveru"
  QMenu* Servery1;                               // "Servery": the servers, built from Servers
  QAction* Pipojit1;                             // "Připojit na KvR!", at the right end

  // The pop-up menus.
  QMenu* PopupMenu1;  // the web view's and the status panel's
  QMenu* PopupMenu2;  // the tray's, also the window's own: built from Servers

  // The client area: the web view above the status panel.
  TWebBrowser* WebBrowser1;
  QWidget* Panel1;             // the status panel
  QLabel* Label1;              //   the status line
  QProgressBar* ProgressBar1;  //   downloads and the template copy

  // Without a window of their own.
  TCoolTrayIcon* CoolTrayIcon1;  // the tray icon, hint "Kelvarra- client"
  TSkinData* SkinData1;          // the skin of every window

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
  void Pipojit1Click();        // "Připojit na KvR!", and the connect items of both menus
  void NastavitnaKvR1Click();  // "Nastavit realm na KvR"
  void ZjistitzdajerealmlistnastavennaKvR1Click();  // "Ověřit Realmlist"
  void ZkoprovatFriendsListFriendsListlua1Click();  // "Zkonrolovat Patch"
  void Aktualizace1Click();                         // "Aktualizace"
  // A server of the Servery menu and of the tray menu: the same command.
  void ServerMenuClick(QAction* sender);
  void TrayServerClick(QAction* sender);
  void Aktuality1Click();        // "Aktuality"
  void Onlineplayers1Click();    // "Online players"
  void Refresh1Click();          // "Refresh"
  void About1Click();            // "About": the About dialog, modal
  void OProgramu1Click();        // tray "O Programu": the About dialog, not modal
  void Nastaven1Click();         // "Nastavení", tray "Nastavení": modal
  void Nastaven2Click();         // tray "Nastavení" before the first rebuild: not modal
  void Konec1Click();            // "Konec"
  void Konec2Click();            // tray "Konec" before the first rebuild
  void S1Click();                // tray "Shovat"
  void Obnovit1Click();          // tray "Zobrazit"
  void CoolTrayIcon1DblClick();  // the tray icon, double click: as "Zobrazit"
  void Npovda1Click();           // "Nápověda"
  // "Domovská stránka" and "Web serveru": the same shortcut file.
  void Domovskstrnka1Click();
  void Strnkyserveru1Click();
  void Overzch1Click();  // "O verzích"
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
  bool RunBrieflyKeepingWindowAlive(const std::function<void()>& work,
                                    const std::function<void()>& cancel) override;
  bool RunKeepingWindowAlive(const std::function<void()>& work, const std::function<void()>& cancel,
                             const std::function<void()>& poll) override;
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
  // The constructor's parts, by what each builds.
  void BuildLook();
  void BuildMenuBar(QVBoxLayout* layout);
  void BuildShortcuts();
  void BuildPopupMenus();
  void BuildWebBrowser(QVBoxLayout* layout);
  void BuildStatusPanel(QVBoxLayout* layout);
  void BuildTrayIcon();

  void LoadSettings();
  void CheckClientUpdate();

  AnsiString status_;
  // The outer placement asked for: the form's own, then the stored one.
  QRect placement_{408, 169, 346, 292};
  int progressMin_ = 0, progressMax_ = 100, progressPosition_ = 0;
  TForm* about_ = nullptr;
  TForm* settings_ = nullptr;
  void OpenLocalDocument(const char* file, const char* missingMessage);
  // `closes`: the handler only closes the window ("Konec"), and acts while a download runs.
  QAction* AddAction(QMenu* menu, const char* caption, int image, void (TMain::*handler)(),
                     bool closes = false);
  bool RunAlive(const BusyWork& work);
};

// The main window by its form name; set by its constructor. Other windows reach it only
// through the links ui/window_links.cpp makes.
extern TMain* Main;

}  // namespace kv
