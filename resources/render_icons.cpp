// Build step: the application icon as PNG files of the hicolor theme,
// OUTDIR/<n>x<n>/apps/kelvarra-client.png for every size n given.
#include <QDir>
#include <QString>
#include <cstdio>
#include <exception>

#include "resources/app_icon.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTDIR SIZE...\n", argv[0]);
    return 2;
  }
  try {
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
      const int size = QString::fromLocal8Bit(argv[i]).toInt();
      const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
      const QString file = folder + QStringLiteral("/kelvarra-client.png");
      if (!QDir().mkpath(folder) || !kv::RenderApplicationIcon(size).save(file, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
