// Property ids that only the bonded-anchor design writes: the values of the
// combined pull-out and concrete cone check in the result item and in its
// verification object below the tension item.
#pragma once

#include "calc/frame/result_ids.h"
#include "design/params/common_types.h"
#include "design/params/param_list.h"

namespace velta::calc::ids {

#define VELTA_TR029_ERG(name) \
  inline constexpr ResultId name { design::ErgebnisId::name, #name }

// Result item.
VELTA_TR029_ERG(Psignp);
VELTA_TR029_ERG(Psignp0);
VELTA_TR029_ERG(Psiecnp);
VELTA_TR029_ERG(Psirenp);
VELTA_TR029_ERG(ApnPryout);
VELTA_TR029_ERG(NrkpPryout);
VELTA_TR029_ERG(NrkcPryoutKegel);
VELTA_TR029_ERG(NachweisPryoutEinzelduebel);
VELTA_TR029_ERG(Vsdg_Pryout);
VELTA_TR029_ERG(TauRk);
VELTA_TR029_ERG(Nrkp0);
VELTA_TR029_ERG(Apn0);
VELTA_TR029_ERG(Apn);
VELTA_TR029_ERG(Psisnp);

#undef VELTA_TR029_ERG

namespace hub {  // combined pull-out and concrete cone
#define VELTA_TR029_HUB(name) \
  inline constexpr ResultId name { design::CommonTypes::THerausziehenUndBetonausbruch::id_##name, #name }
VELTA_TR029_HUB(d);
VELTA_TR029_HUB(hef);
VELTA_TR029_HUB(TauRk);
VELTA_TR029_HUB(NRkp0);
VELTA_TR029_HUB(ApN);
VELTA_TR029_HUB(ApN0);
VELTA_TR029_HUB(PsiNp);
VELTA_TR029_HUB(PsigNp);
VELTA_TR029_HUB(PsiecNp);
VELTA_TR029_HUB(PsireNp);
VELTA_TR029_HUB(NRkp);
VELTA_TR029_HUB(GammaMp);
VELTA_TR029_HUB(NRdp);
VELTA_TR029_HUB(NSd);
VELTA_TR029_HUB(BetaN);
VELTA_TR029_HUB(eN_x);
VELTA_TR029_HUB(eN_y);
#undef VELTA_TR029_HUB
}  // namespace hub

}  // namespace velta::calc::ids
