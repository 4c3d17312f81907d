#pragma once
// The program-wide normalising constants of the evaluation, copied from the account
// profile at each login; all 0 until the first login.

#include "model/mextremekind.h"
#include "service/clientuser.h"

struct TCKMaverage {
  double 班均SD = 0;
};
struct TCKMexpara {
  double 班积SD增一基数 = 0;
};
struct TCKMextremeSide {
  TCKMexpara Mexpara;
};
struct TCKMubject {
  TCKMaverage Maverage;
  // meH and meL are used; me0 is not.
  TMekArray<TCKMextremeSide> MextremeHLSides;
};
struct TCKDivisitem {
  double 班积SD增一基数 = 0;
};
struct TCKKubject {
  TCKDivisitem Divisitem;
};
struct TCKSan {
  double 班积SD增一基数 = 0;
};

class TCKBook {
public:
  TCKMubject Mubject;
  TCKKubject Kubject;
  TCKSan San;

  // Copies the five constants of a profile; nothing else changes.
  void LoadFromCKInfo(const TCKInfo &info);
};

// The program-wide constants; null outside ModelStartup / ModelShutdown.
TCKBook *CKBook();
