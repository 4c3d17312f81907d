#pragma once
// The widget side of the core's seams, installed for the life of the object: message boxes
// (MessageBoxPrompter), the progress window (TProgressFormSink) and file dialogs
// (DialogFileChooser). The program makes one right after the application object; the
// previous seams come back when it goes.

#include "foundation/filechooser.h"
#include "foundation/prompter.h"
#include "ui/widgets/dialogfilechooser.h"
#include "ui/widgets/messageboxprompter.h"
#include "ui/widgets/progressform.h"

class DesktopSeams {
public:
  DesktopSeams();
  ~DesktopSeams();
  DesktopSeams(const DesktopSeams &) = delete;
  DesktopSeams &operator=(const DesktopSeams &) = delete;

private:
  MessageBoxPrompter m_prompter;
  TProgressFormSink m_progress;
  DialogFileChooser m_chooser;
  PrompterScope m_prompterScope{&m_prompter};
  FileChooserScope m_chooserScope{&m_chooser};
  ProgressSink *m_previousSink = nullptr;
};
