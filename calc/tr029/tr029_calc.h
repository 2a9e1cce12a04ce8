// The TR 029 calculation object on the parameter list and the library's
// design run (load the list image, search the embedment depth, save it back).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "calc/frame/custom_calc.h"
#include "calc/tr029/tr029_design.h"

namespace velta::calc {

using design::DLLDatenstruktur::TProgrammeinstellungen;

class TTR029 : public TCustomCalc {
 public:
  // Binds the frame's views and the program settings; a list without the
  // settings item designs with the edge limits on, as a missing value does.
  explicit TTR029(TUniversalList* parameterlist);
  ~TTR029() override;

  // The whole design run: the verifications at a fixed depth, or the search
  // for the embedment depth. The results, the depth of the design and the
  // largest permitted depth are written into the list only when the run
  // succeeded.
  Tr029Outcome Berechnung();

  // The input of the verifications as read from the list.
  Tr029Input ReadInput() const;

 private:
  std::unique_ptr<TProgrammeinstellungen> FProgrammeinstellungen;
  bool settingsBound_ = false;
};

// One design run on a parameter-list image: loads the list, designs, and
// returns the list's image with the results. Raises on any failure.
std::vector<uint8_t> Calctr029Bemessen(const uint8_t* in, size_t in_size);

}  // namespace velta::calc
