// Numbers of the language texts that the main window and the input pages use.
#pragma once

#include <cstdint>

namespace velta::app::tid {

// Main window
inline constexpr int32_t ProgramInformation = 20000332;
// A constant can be renamed without effect on the texts, whereas a changed value names another
// text.
inline constexpr int32_t SaveChangesQuestion = 20000337;
inline constexpr int32_t SaveProject = 20000338;
inline constexpr int32_t AnchorDesign = 20000339;
inline constexpr int32_t ExitProgram = 20000340;
inline constexpr int32_t NewProject = 20000341;
inline constexpr int32_t OpenProject = 20000342;
inline constexpr int32_t ChooseLanguage = 20000343;
inline constexpr int32_t Back = 20000344;
inline constexpr int32_t Next = 20000345;
// The seven tabs have no common run of numbers: the last three digits are 318, 346, 347, 348, 308,
// 349 and 350. A tab's text therefore has to be taken by its own constant; TabProject + 1 would
// give 20000319 instead of TabMaterial.
inline constexpr int32_t TabProject = 20000318;
inline constexpr int32_t TabMaterial = 20000346;
inline constexpr int32_t TabGeometry = 20000347;
inline constexpr int32_t TabProfile = 20000348;
// This number lies between EccentricityOfGroup (20000307) and NormalForces (20000309) of the page
// groups below: the groups are ordered by use and not by value.
inline constexpr int32_t TabLoads = 20000308;
inline constexpr int32_t TabResults = 20000349;
inline constexpr int32_t TabPrintout = 20000350;
inline constexpr int32_t Unnamed = 20000428;
inline constexpr int32_t ChangeTo3D = 20000432;
inline constexpr int32_t ChangeTo2D = 20000433;
inline constexpr int32_t SaveProjectAs = 20000442;
inline constexpr int32_t TensileForce = 20000443;
inline constexpr int32_t ShearForce = 20000444;
inline constexpr int32_t Utilisation = 20000455;
inline constexpr int32_t Interaction = 20000645;

// Geometry page
inline constexpr int32_t AnchorArrangement = 20000302;
inline constexpr int32_t EdgeDistances = 20000303;
inline constexpr int32_t ThicknessOfMember = 20000304;
inline constexpr int32_t SpacingOfAnchors = 20000305;
inline constexpr int32_t AnchorPlateDimensions = 20000306;
inline constexpr int32_t EccentricityOfGroup = 20000307;
// The four directions are consecutive, so adding an index of 0 to 3 to Left gives left, right, up
// and down in that order.
inline constexpr int32_t Left = 20000509;
inline constexpr int32_t Right = 20000510;
inline constexpr int32_t Up = 20000511;
inline constexpr int32_t Down = 20000512;
inline constexpr int32_t OneSlottedHole = 20000513;
inline constexpr int32_t SlottedHoles = 20000514;
// For a count n from 2 to 4 the number is 20000514 + n, so 3 gives 20000517. The rule does not
// reach down to 1: that gives 20000515, which is None of the materials group.
inline constexpr int32_t Two = 20000516;
inline constexpr int32_t Three = 20000517;
inline constexpr int32_t Four = 20000518;
inline constexpr int32_t EdgeDistance = 20000627;
inline constexpr int32_t OnOff = 20000682;
inline constexpr int32_t CalculatePlateThickness = 20000702;
inline constexpr int32_t FixedAnchorageDepth = 20000705;
inline constexpr int32_t NonSlottedHoles = 20000712;
// The distance from a text to its hint is not fixed: this one is 25 above FixedAnchorageDepth,
// while FixedDirectlyHint follows FixedDirectly by 1. A hint's number cannot be computed from that
// of its text.
inline constexpr int32_t FixedAnchorageDepthHint = 20000730;

// Loads page
inline constexpr int32_t NormalForces = 20000309;
inline constexpr int32_t ShearForces = 20000310;
inline constexpr int32_t Moments = 20000311;
inline constexpr int32_t ShearForceConditions = 20000312;
inline constexpr int32_t StandOff = 20000313;
inline constexpr int32_t Relined = 20000314;
inline constexpr int32_t Clamped = 20000315;
inline constexpr int32_t Spacing = 20000632;
inline constexpr int32_t DesignLoads = 20000634;
inline constexpr int32_t CharacteristicLoads = 20000635;
inline constexpr int32_t DegreeOfRestraint = 20000643;
inline constexpr int32_t FixedDirectly = 20000675;
inline constexpr int32_t FixedDirectlyHint = 20000676;
inline constexpr int32_t PlateInContact = 20000677;
inline constexpr int32_t ClearanceHoleOkay = 20000678;
inline constexpr int32_t ChangeFactorCaption = 20000680;
inline constexpr int32_t ChangeFactorQuestion = 20000681;
inline constexpr int32_t NoRestraint = 20000699;
inline constexpr int32_t FullRestraint = 20000700;

// Materials page
inline constexpr int32_t AnchorPlate = 20000278;
inline constexpr int32_t Concrete = 20000279;
inline constexpr int32_t StrengthClass = 20000280;
inline constexpr int32_t Condition = 20000281;
inline constexpr int32_t Reinforcement = 20000282;
inline constexpr int32_t ReinforcementSpacing = 20000283;
inline constexpr int32_t EdgeReinforcement = 20000284;
// UserDefined stands with the materials although its value directly follows the profile group's
// run of 20000285 to 20000291.
inline constexpr int32_t UserDefined = 20000292;
inline constexpr int32_t Cracked = 20000353;
inline constexpr int32_t NonCracked = 20000354;
inline constexpr int32_t Load = 20000469;
inline constexpr int32_t TemperatureRange = 20000470;
inline constexpr int32_t FireResistance = 20000471;
// There is no constant for 20000472 between FireResistance and NoFire, so the run that starts with
// Load cannot be walked by counting up.
inline constexpr int32_t NoFire = 20000473;
inline constexpr int32_t Minutes = 20000474;
inline constexpr int32_t DryOrWet = 20000475;
inline constexpr int32_t WaterFilled = 20000476;
inline constexpr int32_t None = 20000515;
inline constexpr int32_t Dense = 20000622;
inline constexpr int32_t Normal = 20000623;
inline constexpr int32_t StraightBars = 20000625;
inline constexpr int32_t StraightBarsMesh = 20000626;

// Profile page
inline constexpr int32_t ProfileSelection = 20000285;
// The six texts from Height to RotationAngle run from 20000286 to 20000291 without a gap.
inline constexpr int32_t Height = 20000286;
inline constexpr int32_t Width = 20000287;
inline constexpr int32_t Thickness = 20000288;
inline constexpr int32_t Eccentricity = 20000289;
inline constexpr int32_t Position = 20000290;
inline constexpr int32_t RotationAngle = 20000291;

}  // namespace velta::app::tid
