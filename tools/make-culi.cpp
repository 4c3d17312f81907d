// make-culi INSTALL_FILE BRAND: writes the client settings file that belongs to an
// installation file (same folder and base name, ".culi") naming the installation's brand,
// enciphered under the installation's settings key. An existing settings file is left as it
// is, so that what the operator asked to remember stays. Used by scripts/run.

#include "foundation/aestextcodec.h"
#include "foundation/kwerror.h"
#include "foundation/wholefile.h"
#include "service/installsettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  QTextStream err(stderr);
  if (args.size() != 3) {
    err << "usage: make-culi INSTALL_FILE BRAND\n";
    return 2;
  }
  const QFileInfo install(args[1]);
  const QString culi =
      install.absolutePath() + u'/' + install.completeBaseName() + QStringLiteral(".culi");
  if (QFileInfo::exists(culi))
    return 0;
  try {
    const InstallSettings s = InstallSettings::loadFrom(install.absoluteFilePath());
    const QByteArray text =
        "[Brand]\nBrand=" + EncryptTextHex(args[2], s.settingsKey).toLatin1() + '\n';
    QString error;
    if (!WriteWholeFile(culi, text, &error)) {
      err << error << '\n';
      return 1;
    }
  } catch (const KwError &e) {
    err << e.message() << '\n';
    return 1;
  }
  return 0;
}
