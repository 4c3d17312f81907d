#include "ui/main/commandhost.h"

#include "ui/workspace/instudiotab.h"

TInst *TMainCommandHost::ActiveInst() {
  TInstudioTab *tab = ActiveInstudioTab();
  return tab ? tab->Inst() : nullptr;
}
