#pragma once
// How the wizard's dialogs are shown modally. Tests install a hook that answers a dialog
// (calls its handlers, then gives a result) instead of blocking in exec().

#include <functional>

class QDialog;

using WizardModalHook = std::function<int(QDialog &dialog)>;

// The dialog's modal result: the installed hook's answer, else QDialog::exec().
int wizardExecModal(QDialog &dialog);
// Installs a hook (empty: exec() again) and gives the previous one.
WizardModalHook setWizardModalHook(WizardModalHook hook);
