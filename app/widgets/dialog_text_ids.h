// Numbers of the language texts that the project page, the dialogs and the
// start centre ask for.
#pragma once

#include <cstdint>

namespace velta::app::txt {

inline constexpr int32_t kNotAValidNumber = 20000053;  // "is not a valid number."
// "%s is outside the allowed range %s.", "The value stays %s." and the
// question before a save drops a refused text ("The field %s holds the text
// "%s", ... save with the value %s?").
inline constexpr int32_t kValueOutsideRange = 20000741;
inline constexpr int32_t kValueStays = 20000742;
inline constexpr int32_t kDropRefusedText = 20000743;
inline constexpr int32_t kProjectData = 20000316;
inline constexpr int32_t kProjectNumber = 20000317;
inline constexpr int32_t kProject = 20000318;
inline constexpr int32_t kPart = 20000319;
inline constexpr int32_t kLocation = 20000320;
inline constexpr int32_t kDate = 20000321;
inline constexpr int32_t kNotes = 20000322;
inline constexpr int32_t kPrincipal = 20000323;
inline constexpr int32_t kCompany = 20000324;
inline constexpr int32_t kContactPerson = 20000325;
inline constexpr int32_t kAddress = 20000326;
inline constexpr int32_t kPhone = 20000327;
inline constexpr int32_t kFax = 20000328;
inline constexpr int32_t kEMail = 20000329;
inline constexpr int32_t kDesigner = 20000330;
inline constexpr int32_t kContractor = 20000331;
inline constexpr int32_t kProgramInformation = 20000332;
inline constexpr int32_t kCopyright = 20000333;
inline constexpr int32_t kDevelopedBy = 20000334;
inline constexpr int32_t kClose = 20000335;
inline constexpr int32_t kVersion = 20000336;
inline constexpr int32_t kAnchorDesign = 20000339;
inline constexpr int32_t kExitProgram = 20000340;
inline constexpr int32_t kChooseLanguage = 20000343;
inline constexpr int32_t kGetSupport = 20000430;
inline constexpr int32_t kMailProgramNotStarted = 20000431;
inline constexpr int32_t kChangelog = 20000526;
inline constexpr int32_t kUpdate = 20000527;
inline constexpr int32_t kContacts = 20000528;
inline constexpr int32_t kAddNewContact = 20000529;
inline constexpr int32_t kDeleteContact = 20000530;
inline constexpr int32_t kNewContact = 20000531;
inline constexpr int32_t kSelectContact = 20000532;
inline constexpr int32_t kSaveThisContact = 20000533;
inline constexpr int32_t kVeltaDesignSoftware = 20000534;
inline constexpr int32_t kFileNotFound = 20000535;  // "The file "%s" could not be found."
inline constexpr int32_t kModules = 20000536;
inline constexpr int32_t kModuleDescription1 = 20000537;
inline constexpr int32_t kModuleDescription2 = 20000538;
inline constexpr int32_t kDetails = 20000539;
inline constexpr int32_t kViewAs = 20000540;
inline constexpr int32_t kOK = 20000541;
inline constexpr int32_t kCancel = 20000542;
inline constexpr int32_t kLicenceTerms = 20000543;
inline constexpr int32_t kViewLicenceTerms = 20000544;
inline constexpr int32_t kProjectFileName = 20000611;

}  // namespace velta::app::txt
