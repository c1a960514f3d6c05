/* A stand-in for the game client, for tests with real Wine. It writes report.txt beside
 * itself: its path, command line and current directory, whether it runs as a 32- or 64-bit
 * program, the host folder of its drive C: (where Wine keeps it, so in which prefix it runs),
 * and the bytes of the two realmlist files in its own folder (hex, or "missing"), as UTF-8
 * lines. While a file named "hold" exists beside it, it keeps running; it then
 * writes "released" and ends. The report is written under another name and renamed, so a
 * reader never sees half of it. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

static wchar_t folder[MAX_PATH];

static void BesideMe(wchar_t* out, const wchar_t* name) {
  swprintf(out, MAX_PATH, L"%ls\\%ls", folder, name);
}

static void PutUtf8(FILE* out, const wchar_t* text) {
  char bytes[4 * MAX_PATH + 4 * 1024];
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
  fputs(n > 0 ? bytes : "?", out);
}

static void PutFileBytes(FILE* out, const wchar_t* name) {
  wchar_t path[MAX_PATH];
  BesideMe(path, name);
  PutUtf8(out, name);
  fputc('=', out);
  FILE* in = _wfopen(path, L"rb");
  if (!in) {
    fputs("missing\n", out);
    return;
  }
  int c;
  while ((c = fgetc(in)) != EOF) fprintf(out, "%02x", c);
  fclose(in);
  fputc('\n', out);
}

/* The host path of C:\, from Wine's own export; "unknown" outside Wine. */
static void PutDriveC(FILE* out) {
  typedef char*(__cdecl * UnixName)(const wchar_t*);
  fputs("cdrive=", out);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  UnixName unixName = kernel ? (UnixName)(void (*)(void))GetProcAddress(kernel, "wine_get_unix_file_name") : NULL;
  char* name = unixName ? unixName(L"C:\\") : NULL;
  fputs(name ? name : "unknown", out);
  fputc('\n', out);
  if (name) HeapFree(GetProcessHeap(), 0, name);
}

static int Exists(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  BesideMe(path, name);
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

int main(void) {
  wchar_t self[MAX_PATH];
  if (!GetModuleFileNameW(NULL, self, MAX_PATH)) return 1;
  wcscpy(folder, self);
  wchar_t* slash = wcsrchr(folder, L'\\');
  if (slash) *slash = 0;

  wchar_t cwd[MAX_PATH];
  if (!GetCurrentDirectoryW(MAX_PATH, cwd)) cwd[0] = 0;

  wchar_t part[MAX_PATH], report[MAX_PATH];
  BesideMe(part, L"report.part");
  BesideMe(report, L"report.txt");
  FILE* out = _wfopen(part, L"wb");
  if (!out) return 2;
  fputs("exe=", out);
  PutUtf8(out, self);
  fputs("\ncmdline=", out);
  PutUtf8(out, GetCommandLineW());
  fputs("\ncwd=", out);
  PutUtf8(out, cwd);
  fprintf(out, "\nbits=%d\n", (int)(8 * sizeof(void*)));
  PutDriveC(out);
  PutFileBytes(out, L"realmlist.wtf");
  PutFileBytes(out, L"WoW473519.wtf");
  fclose(out);
  if (!MoveFileExW(part, report, MOVEFILE_REPLACE_EXISTING)) return 3;

  /* Bounded, so a test that dies early never leaves the game behind for long. */
  for (int i = 0; i < 3000 && Exists(L"hold"); ++i) Sleep(100);
  wchar_t released[MAX_PATH];
  BesideMe(released, L"released");
  FILE* done = _wfopen(released, L"wb");
  if (done) fclose(done);
  return 0;
}
