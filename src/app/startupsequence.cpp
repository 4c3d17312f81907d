#include "app/startupsequence.h"

#include "app/clientsettings.h"
#include "app/instancelock.h"
#include "app/programstate.h"
#include "app/selfupdate.h"
#include "foundation/apppaths.h"
#include "foundation/kwerror.h"
#include "foundation/progresssink.h"
#include "foundation/prompter.h"
#include "service/attachmentcodec.h"
#include "service/brandinfo.h"
#include "service/installsettings.h"
#include "service/isr.h"
#include "service/soaperror.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

TStartupSequence::TStartupSequence()
    : sleepMs([](int ms) { QThread::msleep(ms); }),
      readFileInfo([](const QString &file, TFileInfo &info) { GetFileInfo(file, {}, info); }) {
  if (QCoreApplication::instance()) {
    arguments = QCoreApplication::arguments();
    programFile = QCoreApplication::applicationFilePath();
  }
}

StartupOutcome TStartupSequence::run() {
  try {
    return runSteps();
  } catch (const KwError &e) {
    prompter().inform(e.message(), u"错误"_s, PromptIcon::Error);
    return StartupOutcome::End;
  }
}

bool TStartupSequence::QueryStartupConfig() {
  QByteArray attachment;
  bool ok = false;
  try {
    ok = GetISr()->TryQueryFirst(Culinfo().BrandNameCH, attachment);
  } catch (const SoapTransportError &) {
    prompter().inform(kTransportFailureText, ProgramBaseName(), PromptIcon::None);
    return false;
  }
  if (!ok)
    return false;
  ProgramState().StartupConfig = AttachmentToJson(attachment).object();
  return true;
}

StartupOutcome TStartupSequence::runSteps() {
  NullProgressSink noWindow;
  ProgressSink &progress = downloadProgress ? *downloadProgress : noWindow;
  TProgramState &state = ProgramState();

  // 1. The program's names and folder; the application title is the base name.
  const QFileInfo program(programFile);
  state.ProgramFilePath = program.absoluteFilePath();
  AppPaths::setProgramFolder(program.absolutePath());
  AppPaths::setBaseName(program.completeBaseName());
  if (QCoreApplication::instance())
    QCoreApplication::setApplicationName(ProgramBaseName());

  // 2. A restarted program waits until the one that asked for it has ended.
  if (IsRestartArgument(arguments))
    sleepMs(1000);

  // 3. One copy per user; a second one ends at once, silently.
  if (!ProgramInstanceLock().acquire(
          lockFolder.isEmpty() ? TInstanceLock::defaultFolder() : lockFolder, ProgramBaseName()))
    return StartupOutcome::End;

  // 4. The program's version.
  readFileInfo(state.ProgramFilePath, state.FileInfo);

  // 5. The installation file (read afresh: the program folder is known only now) and the
  // settings file (which has shown its own message).
  setInstallSettings(InstallSettings::loadFrom(InstallSettings::filePath()));
  if (!LoadClientSettings())
    return StartupOutcome::End;

  // 6. The start-up configuration.
  if (!QueryStartupConfig())
    return StartupOutcome::End;
  const QJsonObject &config = state.StartupConfig;
  auto text = [&](const QString &key) { return config.value(key).toString(); };

  // 7. The brand's style.
  const bool pelsa = Culinfo().BrandNameCH.contains(u"Pelsa"_s);
  state.LunaStyleActive = pelsa;
  if (applyStyle)
    applyStyle(pelsa ? u"Luna"_s : u"Sapphire Kamri"_s);

  // 8. A newer version than this one, when the service asks for it: the program ends
  // whatever the update gives. A version an update installed already is not installed
  // again (the program would restart over and over).
  const QString legalVersion = text(u"ClientExeLegalVersion"_s);
  const bool installedBefore = UpdateAlreadyInstalled(legalVersion, state.FileInfo.FileVersion);
  if (NeedsProgramUpdate(legalVersion, state.FileInfo.FileVersion)) {
    if (!installedBefore) {
      RunSelfUpdate(state.ProgramFilePath, legalVersion, text(u"ClientExeDownloadURL"_s),
                    installSettings().updatePublicKey, progress);
      return StartupOutcome::End;
    }
    qWarning().noquote() << "update: version" << legalVersion
                         << "was installed, but the program reports" << state.FileInfo.FileVersion
                         << "- not installed again";
  }

  // 9. The welcome page.
  const QString prefix = pelsa ? u"Pelsa"_s : u"Zelkor"_s;
  if (!RefreshWelcomePage(text(prefix + u"ClientWelcomeLegalVersion"_s),
                          text(prefix + u"ClientWelcomeDownloadURL"_s), progress))
    return StartupOutcome::End;

  // 10. The brand record and the two contacts.
  BrandInfo() = TBrandInfo::CreateFromJosn(config.value(u"BrandInfo"_s).toObject());
  state.ServiceContact1 = BrandInfo().GetServiceQQ1_random();
  state.ServiceContact2 = BrandInfo().GetServiceQQ2_random();

  // 11. The main window, hidden.
  if (createMainWindow)
    createMainWindow();

  // 12. The login.
  if (!showLogin || !showLogin())
    return StartupOutcome::End;
  return StartupOutcome::Continue;
}
