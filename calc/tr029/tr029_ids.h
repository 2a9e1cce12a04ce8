// Property ids that only the bonded-anchor design writes: the values of the
// combined pull-out and concrete cone check in the result item and in its
// verification object below the tension item.
#pragma once

#include "calc/etag/result_ids.h"

namespace velta::calc::ids {

#define VELTA_TR029_RID(name, value) inline constexpr ResultId name{value, #name}

// Result item.
VELTA_TR029_RID(Psignp, 854);
VELTA_TR029_RID(Psignp0, 855);
VELTA_TR029_RID(Psiecnp, 857);
VELTA_TR029_RID(Psirenp, 858);
VELTA_TR029_RID(ApnPryout, 859);
VELTA_TR029_RID(NrkpPryout, 860);
VELTA_TR029_RID(NachweisPryoutEinzelduebel, 861);
VELTA_TR029_RID(Vsdg_Pryout, 862);
VELTA_TR029_RID(TauRk, 864);
VELTA_TR029_RID(Nrkp0, 986);
VELTA_TR029_RID(Apn0, 987);
VELTA_TR029_RID(Apn, 988);
VELTA_TR029_RID(Psisnp, 989);

// Type id of the combined pull-out and concrete cone object below the
// tension item.
inline constexpr int32_t kTypHerausziehenUndBetonausbruch = 1005;

namespace hub {  // combined pull-out and concrete cone
VELTA_TR029_RID(d, 1002);
VELTA_TR029_RID(hef, 1003);
VELTA_TR029_RID(TauRk, 1004);
VELTA_TR029_RID(NRkp0, 1005);
VELTA_TR029_RID(ApN, 1006);
VELTA_TR029_RID(ApN0, 1007);
VELTA_TR029_RID(PsiNp, 1008);
VELTA_TR029_RID(PsigNp, 1009);
VELTA_TR029_RID(PsiecNp, 1010);
VELTA_TR029_RID(PsireNp, 1011);
VELTA_TR029_RID(NRkp, 1012);
VELTA_TR029_RID(GammaMp, 1013);
VELTA_TR029_RID(NRdp, 1014);
VELTA_TR029_RID(NSd, 1015);
VELTA_TR029_RID(BetaN, 1016);
VELTA_TR029_RID(eN_x, 1017);
VELTA_TR029_RID(eN_y, 1018);
}  // namespace hub

#undef VELTA_TR029_RID

}  // namespace velta::calc::ids
